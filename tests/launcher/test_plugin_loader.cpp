/*
 * Checks the plug-in loader against the built test engine. It checks the version symbols the
 * engine exports, loads it and queries its meta engine, and refuses a plug-in of another version
 * with a one-line message that names the file. It also checks that the engine is found by scanning
 * its folder.
 */
#include <gtest/gtest.h>

#include "engine/metaengine.h"
#include "engine/plugin.h"
#include "engine/plugin_loader.h"

#include <dlfcn.h>

#include <string>

namespace {

// Every test that loads the real engine uses this full path, built from the directory the build
// passes in.
const std::string kTestEnginePlugin = std::string(QUARNEL_TEST_TESTENGINE_DIR) + "/testengine.so";

TEST(PluginLoaderTest, TestEngineExportsTheVersionsTheHostExpects) {
	// Asked directly, without the loader, so that a loader that skipped the
	// checks would not hide a plug-in built with wrong values.
	void *handle = dlopen(kTestEnginePlugin.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_TRUE(handle) << dlerror();
	struct {
		const char *symbol;
		int32 expected;
	} const kVersions[] = {
		{"PLUGIN_getVersion", 1},
		{"PLUGIN_getType", 1},
		{"PLUGIN_getTypeVersion", 2},
	};
	for (const auto &v : kVersions) {
		// dlsym gives null for a symbol that is not exported, and the next assertion reports it by
		// the symbol's name.
		auto function = reinterpret_cast<PluginGetIntFunc>(dlsym(handle, v.symbol));
		ASSERT_TRUE(function) << v.symbol;
		EXPECT_EQ(function(), v.expected) << v.symbol;
	}
	dlclose(handle);
}

TEST(PluginLoaderTest, LoadsTheTestEngineAndAsksItsMetaEngine) {
	Common::String problem;
	std::unique_ptr<LoadedPlugin> plugin = PluginLoader::load(kTestEnginePlugin.c_str(), problem);
	ASSERT_TRUE(plugin) << problem.c_str();
	EXPECT_STREQ(plugin->getMetaEngine().getName(), "testengine");
	EXPECT_FALSE(plugin->getBuildDate().empty());
	EXPECT_TRUE(plugin->getMetaEngine().hasFeature(MetaEngine::kSupportsLoadingDuringStartup));
}

TEST(PluginLoaderTest, RefusesAPluginOfAnotherVersionNamingTheFile) {
	Common::String problem;
	std::unique_ptr<LoadedPlugin> plugin = PluginLoader::load(QUARNEL_TEST_BAD_PLUGIN, problem);
	// On refusal the loader returns null and puts its reason in problem.
	EXPECT_FALSE(plugin);
	std::string message = problem.c_str();
	EXPECT_NE(message.find("badversion.so"), std::string::npos) << message;
	EXPECT_NE(message.find("version 2"), std::string::npos) << message;
	EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

TEST(PluginLoaderTest, ScanFindsThePluginsOfAFolder) {
	Common::StringArray files = PluginLoader::scanDirectory(QUARNEL_TEST_TESTENGINE_DIR);
	bool found = false;
	for (const Common::String &file : files)
		found = found || file.hasSuffix("/testengine.so");
	EXPECT_TRUE(found);
}

} // namespace
