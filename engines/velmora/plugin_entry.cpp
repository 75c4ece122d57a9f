// The shared-object face of the velmora plug-in; tests link velmora_core instead.

#include "engine/plugin.h"
#include "metaengine.h"

REGISTER_PLUGIN_DYNAMIC(velmora, Velmora::VelmoraMetaEngine)
