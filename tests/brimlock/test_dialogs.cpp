// Keyword dialogs: the list of enabled keywords, the panel, the choice by
// click and the script that waits for it.

#include <gtest/gtest.h>

#include "world_fixture.h"

#include "gfx/screen.h"

#include "common/memstream.h"

namespace BrimlockTest {
namespace {

class DialogFixture : public WorldFixture {
protected:
	void SetUp() override {
		WorldFixture::SetUp();
		loader->add("E_TTALK", 0, 3,
		            buildText({{"K0", false, 0, {{"AAAA"}}}, {"K1", false, 0, {{"AAAAAAAA"}}}, {"K2", false, 0, {{"AA"}}}},
		                      "XSPEECH"));
	}
	int16 load() {
		Common::String pak = "X_TTALK";
		return engine->loadDialog(pak, 0);
	}
};

TEST_F(DialogFixture, TheListHoldsTheEnabledKeywordsAndEmptyDialogsEnd) {
	enterScene();
	const int16 d = load();
	ASSERT_EQ(engine->_dialogs[d].keywords.size(), 3u);
	EXPECT_EQ(engine->_dialogs[d].keywords[1].text, "AAAAAAAA");
	engine->enableDialogKeyword(d, 2);
	engine->enableDialogKeyword(d, 1);
	engine->enableDialogKeyword(d, 7); // outside the dialog: nothing
	EXPECT_EQ(engine->_dialogVisibleCount, 2);
	EXPECT_EQ(engine->_dialogVisibleKeywords[0], 1);
	EXPECT_EQ(engine->_dialogWidestKeyword, 32);

	// A panel beside the actor at x 0 starts at 10; edges are outside.
	engine->startDialog(d);
	EXPECT_EQ(engine->_dialogRect[0], 10);
	EXPECT_EQ(engine->_dialogRect[2], 10 + 32 + 16);
	EXPECT_FALSE(engine->isPointInDialogRect(10, engine->_dialogRect[1] + 4));
	EXPECT_TRUE(engine->isPointInDialogRect(11, engine->_dialogRect[1] + 4));

	// Disabling the last keyword after a choice ends the dialog and skips the next start.
	engine->_dialogSelectedKeyword = 1;
	engine->disableDialogKeyword(d, 1);
	engine->disableDialogKeyword(d, 2);
	EXPECT_FALSE(engine->_dialogRunning);
	EXPECT_TRUE(engine->_dialogClosedEmpty);
	EXPECT_EQ(engine->_dialogSelectedKeyword, -1);

	// Started with nothing enabled, it ends at the next frame with -2.
	engine->_dialogClosedEmpty = false;
	engine->startDialog(d);
	engine->updateDialog(0, 0);
	EXPECT_EQ(engine->_dialogSelectedKeyword, -2);
	EXPECT_TRUE(engine->_dialogClosedEmpty);

	load();
	load();
	EXPECT_THROW(load(), Common::FatalError);
	engine->unloadDialog(1);
	EXPECT_EQ(load(), 1);
}

TEST_F(DialogFixture, AClickInsideChoosesTheKeywordUnderThePointerAndTheScriptSkipsOn) {
	enterScene();
	using namespace Op;
	const int16 d = load();
	engine->enableDialogKeyword(d, 0);
	engine->enableDialogKeyword(d, 2);
	// Script 1 opens the dialog; a choice skips the two words after it.
	Code script = unary(0x3E, k(d));
	script.w({0x2D, 0x2D}); // two words skipped on a choice
	script.add(setGlobal(7, k(1))).add(stopSelf(1));
	loader->add("STEST", 0, 10, buildScriptProgram({stopSelf(0), script}));
	engine->stopScriptProgram(0);
	engine->clearScriptProgram(0);
	engine->loadScriptProgram("STEST", 0, 0);
	engine->startScript(0, 1);
	gameFrames(2);
	ASSERT_TRUE(engine->_dialogRunning);
	const int16 x = (int16)(engine->_dialogRect[0] + 4);
	const int16 secondLine = (int16)(engine->_dialogRect[1] + engine->_dialogHalfLineHeight + engine->_dialogLineHeight + 1);
	gameFrames(1, x, secondLine);
	EXPECT_EQ(engine->_dialogSelectedKeyword, 2) << "the keyword under the pointer";

	// Saved while open, it opens again on loading.
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	ASSERT_EQ(engine->saveGameStream(&out).getCode(), Common::kNoError);
	Common::MemoryReadStream in(out.getData(), out.size());
	ASSERT_EQ(engine->loadGameStream(&in).getCode(), Common::kNoError);
	EXPECT_TRUE(engine->_dialogRunning);
	EXPECT_TRUE(engine->_dialogs[d].keywords[2].enabled);
	EXPECT_FALSE(engine->_dialogs[d].keywords[1].enabled);

	// The choice clears the inventory bar and the text strip.
	engine->_screen->fillRect(0, 0, 639, 479, 9);
	gameFrames(1, x, secondLine, 1);
	EXPECT_FALSE(engine->_dialogRunning);
	EXPECT_EQ(engine->_dialogSelectedKeyword, 2);
	const byte *pixels = (const byte *)engine->_screen->getSurface()->getPixels();
	EXPECT_EQ(pixels[5 * 640 + 600], 0);
	EXPECT_EQ(pixels[470 * 640 + 5], 0);
	gameFrames(3);
	EXPECT_EQ(engine->_globalScriptVars[7], 1);
}

} // namespace
} // namespace BrimlockTest
