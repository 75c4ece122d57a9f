#ifndef TESTS_GLIMMARK_HOST_FIXTURE_H
#define TESTS_GLIMMARK_HOST_FIXTURE_H

// A headless host for the glimmark engine: a game target in the
// configuration, a game folder on the search path and a virtual clock.

#include "backend/headless/headless_system.h"
#include "common/archive.h"
#include "common/config-manager.h"
#include "common/fs.h"
#include "support/tempdir.h"

#include "glimmark_test.h"

namespace GlimmarkTest {

const char *const kTarget = "glimmarktest";

// Sets the target's sound keys as a player would; -1 leaves a key out.
inline void setSoundKeys(int mute, int music, int sfx) {
	ConfMan.removeKey("mute", kTarget);
	ConfMan.removeKey("music_volume", kTarget);
	ConfMan.removeKey("sfx_volume", kTarget);
	if (mute >= 0)
		ConfMan.setBool("mute", mute != 0, kTarget);
	if (music >= 0)
		ConfMan.setInt("music_volume", music, kTarget);
	if (sfx >= 0)
		ConfMan.setInt("sfx_volume", sfx, kTarget);
}

class HostFixture : public ::testing::Test {
protected:
	void SetUp() override {
		ConfMan.clear();
		ConfMan.addGameDomain(kTarget);
		ConfMan.set("gameid", "glimmark", kTarget);
		ConfMan.setActiveDomain(kTarget);
		system = new HeadlessSystem((home.path() / "saves").string());
		g_system = system;
		system->initBackend();
		std::filesystem::create_directories(home.path() / "game");
		SearchMan.addGameDirectory(Common::FSNode(Common::Path((home.path() / "game").string())));
	}
	void TearDown() override {
		SearchMan.remove(Common::SearchManager::kGameDirectoryName);
		delete g_system;
		g_system = nullptr;
		ConfMan.clear();
	}

	void writeGameFile(const std::string &name, const Bytes &contents) {
		home.write("game/" + name, std::vector<unsigned char>(contents.begin(), contents.end()));
	}

	TestSupport::TempDir home;
	HeadlessSystem *system = nullptr;
};

} // namespace GlimmarkTest

#endif
