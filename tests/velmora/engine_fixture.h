#ifndef TESTS_VELMORA_ENGINE_FIXTURE_H
#define TESTS_VELMORA_ENGINE_FIXTURE_H

// A headless host around the first game's engine object: a game target in
// the configuration, a 640 x 480 screen to take thumbnails of, and game
// descriptions for the releases the tests start.

#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "engine/advancedDetector.h"
#include "support/tempdir.h"

#include "velmora.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace VelmoraTest {

const char *const kTarget = "velmoratest";

inline ADGameDescription makeDescription(const char *gameId, Common::Language language, Common::Platform platform,
                                         uint32 flags, const char *extra = "") {
	ADGameDescription desc{};
	desc.gameId = gameId;
	desc.extra = extra;
	desc.language = language;
	desc.platform = platform;
	desc.flags = flags;
	desc.guiOptions = "";
	return desc;
}

inline ADGameDescription fullGame() {
	return makeDescription("grumlets", Common::ES_ESP, Common::kPlatformWindows, 0);
}
inline ADGameDescription spanishDemo() {
	return makeDescription("grumlets", Common::ES_ESP, Common::kPlatformWindows, ADGF_DEMO);
}
inline ADGameDescription italianDemo() {
	return makeDescription("grumlets", Common::IT_ITA, Common::kPlatformUnknown, ADGF_DEMO);
}

/** Fills the screen with a pattern that depends on `seed`, so thumbnails of it differ. */
inline void drawScreen(HeadlessSystem &system, byte seed) {
	std::vector<byte> pixels(640 * 480);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (byte)((i / 640 + seed) % 8);
	byte palette[8 * 3];
	for (int i = 0; i < 8 * 3; i++)
		palette[i] = (byte)(i * 31 + seed * 7);
	system.getPaletteManager()->setPalette(palette, 0, 8);
	system.copyRectToScreen(pixels.data(), 640, 0, 0, 640, 480);
	system.updateScreen();
}

/** The host side: configuration target, headless system; engines come and go per test. */
class HostFixture : public ::testing::Test {
protected:
	void SetUp() override {
		ConfMan.clear();
		ConfMan.addGameDomain(kTarget);
		ConfMan.set("gameid", "grumlets", kTarget);
		ConfMan.setActiveDomain(kTarget);
		system = new HeadlessSystem(saves.str());
		g_system = system;
		system->initBackend();
		system->initSize(640, 480);
		drawScreen(*system, 0);
	}
	void TearDown() override {
		engine.reset();
		delete g_system;
		g_system = nullptr;
		ConfMan.clear();
	}

	/** Builds the first game's engine for `desc` (kept alive by the fixture). */
	Velmora::VelmoraEngine &makeEngine(const ADGameDescription &d) {
		engine.reset();
		// A quit left by an earlier engine of the same test must not end this one.
		system->getEventManager()->resetQuit();
		desc = d;
		engine = std::make_unique<Velmora::VelmoraEngine>(system, &desc);
		return *engine;
	}

	TestSupport::TempDir saves;
	HeadlessSystem *system = nullptr;
	ADGameDescription desc{};
	std::unique_ptr<Velmora::VelmoraEngine> engine;
};

} // namespace VelmoraTest

#endif
