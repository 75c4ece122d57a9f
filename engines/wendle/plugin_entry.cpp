// The shared-object face of the wendle plug-in; tests link wendle_core instead.

#include "engine/plugin.h"
#include "metaengine.h"

REGISTER_PLUGIN_DYNAMIC(wendle, WendleMetaEngine)
