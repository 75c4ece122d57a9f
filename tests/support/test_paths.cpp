/*
 * Each function returns a macro string literal fixed when this object is compiled;
 * badVersionPlugin appends a fixed file name by literal concatenation.
 */
#include "support/test_paths.h"

namespace TestSupport {

const char *binaryDir() { return QUARNEL_BUILD_DIR; }
const char *sourceDir() { return QUARNEL_SOURCE_DIR; }
const char *pluginDir() { return QUARNEL_BUILD_PLUGIN_DIR; }
const char *testPluginDir() { return QUARNEL_BUILD_TEST_PLUGIN_DIR; }
const char *quarnelExecutable() { return QUARNEL_BUILD_EXECUTABLE; }
const char *badVersionPlugin() { return QUARNEL_BUILD_TEST_PLUGIN_DIR "/bad/badversion.so"; }

} // namespace TestSupport
