#ifndef TESTS_SUPPORT_TEST_PATHS_H
#define TESTS_SUPPORT_TEST_PATHS_H

// Where the tests find the build and the source tree. Every test file sees this
// header (the build force-includes it), so that only test_paths.cpp carries the
// folders themselves: the other test objects stay the same in every build folder
// and a compiler cache shares them between checkouts.

namespace TestSupport {

const char *binaryDir();      ///< the build folder
const char *sourceDir();      ///< the source tree
const char *pluginDir();      ///< the folder of the real plug-ins
const char *testPluginDir();  ///< the folder of the plug-ins built for the tests
const char *quarnelExecutable();
const char *badVersionPlugin(); ///< alone in its folder

} // namespace TestSupport

#define QUARNEL_TEST_BINARY_DIR (::TestSupport::binaryDir())
#define QUARNEL_TEST_SOURCE_DIR (::TestSupport::sourceDir())
#define QUARNEL_TEST_PLUGIN_DIR (::TestSupport::pluginDir())
#define QUARNEL_TEST_TESTENGINE_DIR (::TestSupport::testPluginDir())
#define QUARNEL_TEST_EXECUTABLE (::TestSupport::quarnelExecutable())
#define QUARNEL_TEST_BAD_PLUGIN (::TestSupport::badVersionPlugin())

#endif
