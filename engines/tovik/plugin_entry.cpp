// The shared-object face of the tovik plug-in; tests link tovik_core instead.

#include "engine/plugin.h"
#include "metaengine.h"

REGISTER_PLUGIN_DYNAMIC(tovik, Tovik::TovikMetaEngine)
