// The shared-object face of the qorv2 plug-in; tests link qorv2_core instead.

#include "engine/plugin.h"
#include "metaengine.h"

REGISTER_PLUGIN_DYNAMIC(qorv2, Qorv2::Qorv2MetaEngine)
