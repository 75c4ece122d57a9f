// The shared-object face of the tumbry plug-in; tests link tumbry_core instead.

#include "engine/plugin.h"
#include "metaengine.h"

REGISTER_PLUGIN_DYNAMIC(tumbry, Tumbry::TumbryMetaEngine)
