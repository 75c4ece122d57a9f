// The shared-object face of the glimmark plug-in; tests link glimmark_core instead.

#include "engine/plugin.h"
#include "metaengine.h"

REGISTER_PLUGIN_DYNAMIC(glimmark, Glimmark::GlimmarkMetaEngine)
