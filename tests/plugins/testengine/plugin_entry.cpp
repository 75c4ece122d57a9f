// The shared-object face of the test engine; nothing a test links statically.

#include "engine/plugin.h"
#include "testengine.h"

REGISTER_PLUGIN_DYNAMIC(testengine, TestEngine::TestMetaEngine)
