// The shared-object face of the brimlock plug-in; tests link brimlock_core instead.

#include "engine/plugin.h"
#include "metaengine.h"

REGISTER_PLUGIN_DYNAMIC(brimlock, Brimlock::BrimlockMetaEngine)
