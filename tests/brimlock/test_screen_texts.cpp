// Screen texts: the layout of a page, the text opcodes and the scripts that
// wait for them, the click that turns pages, and their saved form.

#include <gtest/gtest.h>

#include "world_fixture.h"

#include "common/memstream.h"
#include "resources/resource_manager.h"

namespace BrimlockTest {
namespace {

/** A line of the test font `width` pixels wide (every letter is 4 wide, no spacing). */
std::string lineOf(int width) {
	// Integer division drops any remainder, so every width used here is a multiple of 4;
	// lineOf(200) gives 50 letters and lineOf(700) gives 175.
	return std::string((size_t)width / 4, 'A');
}

// Adds, on top of the world fixture, one text resource with five keyed texts. TALL is a single
// page of 40 one-letter lines, TWO and SAID have two pages each, and SAID is the only one built
// with the true flag and the value 5.
class ScreenTextFixture : public WorldFixture {
protected:
	void SetUp() override {
		WorldFixture::SetUp();
		std::vector<TextSpec> texts = {
		    {"ONE", false, 0, {{lineOf(200)}}},
		    {"WIDE", false, 0, {{lineOf(700)}}},
		    {"TALL", false, 0, {std::vector<std::string>(40, "A")}},
		    {"TWO", false, 0, {{"AB"}, {"CD", "EF"}}},
		    {"SAID", true, 5, {{"AB"}, {"CD"}}},
		};
		// The loader registers the resource under E_TSAY, but loadText asks the engine for X_TSAY
		// and gets this resource; the saved-game test relies on the E_TSAY name being written out.
		loader->add("E_TSAY", 0, 3, buildText(texts, "XSPEECH"));
	}

	// Each call takes its own reference on the text resource and returns its cache slot. That is
	// why every added text below gets a fresh call, and why the reference count drops by exactly
	// one when a text is refused.
	int16 loadText() {
		Common::String pak = "X_TSAY";
		return engine->loadTextResource(pak, 0);
	}

	/** Replaces the scene program by `scripts` (from script 1, as frames run them) and starts script 1. */
	void runProgram(std::vector<Code> scripts) {
		// A stopSelf(0) is put in front so the given scripts sit at indices 1 and up, which is
		// what startScript(0, 1) and the scripts' own stopSelf numbers expect.
		scripts.insert(scripts.begin(), Op::stopSelf(0));
		loader->add("STEST", 0, 10, buildScriptProgram(scripts));
		// The program in slot 0 is stopped and cleared before STEST is loaded into it, so scripts
		// of the previous scene program are gone when script 1 starts.
		engine->stopScriptProgram(0);
		engine->clearScriptProgram(0);
		engine->loadScriptProgram("STEST", 0, 0);
		engine->startScript(0, 1);
	}

	static Code looseText(int x, int y, const std::string &key) {
		// Opcode 0x7A reads x, y, the pak name, the pak slot and the key, in that order, which
		// matches the trace in the scripts test for a loose text.
		return Code().w({0x7A}).add(Op::k(x)).add(Op::k(y)).str("X_TSAY").add(Op::k(0)).str(key);
	}

	const Brimlock::ScreenText &text(int i) const { return engine->_screenTexts[i]; }
};

TEST_F(ScreenTextFixture, PagesAreLaidOutInsideTheSceneView) {
	enterScene();
	struct Case {
		const char *key;
		bool centered;
		int16 x, y;
		int16 maxWidth, textHeight, left, top;
	};
	// Font height 8, extra value 2.
	const Case cases[] = {
	    {"ONE", false, 100, 300, 200, 10, 20, 295},   // left 0 raised to 20
	    {"WIDE", true, 0, 0, 619, 10, 20, 225},       // left 4, moved to 0 by the right limit, then 20
	    {"TWO", false, 300, 50, 8, 10, 296, 90},      // top below the line height + 82
	    {"TALL", false, 300, 390, 4, 322, 298, 76},   // bottom past 398
	};
	// textHeight is the line count times the font height 8, plus 2. TALL has 40 lines, so 40 * 8 +
	// 2 = 322; its top is pulled up to 76 so the bottom lands at 76 + 322 = 398. TWO asked for y
	// 50, and its top goes to 8 + 82 = 90.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		Common::String key = c.key;
		const int16 index = c.centered ? engine->addCenteredScreenText(loadText(), key)
		                               : engine->addLooseScreenText(c.x, c.y, loadText(), key);
		EXPECT_EQ(text(index).maxWidth, c.maxWidth);
		EXPECT_EQ(text(index).textHeight, c.textHeight);
		EXPECT_EQ(text(index).left, c.left);
		EXPECT_EQ(text(index).top, c.top);
		// Each case is removed before the next, so the limit of three shown texts is never reached
		// in this loop.
		engine->unloadScreenText(index);
	}
}

TEST_F(ScreenTextFixture, ActorTextsSitAboveTheActorInItsColours) {
	enterScene();
	engine->setActorFontColors(0, 33, 44);
	engine->_actorSprites[0].x = 300;
	Common::String key = "TWO";
	const int16 index = engine->addActorScreenText(0, loadText(), key);
	EXPECT_EQ(text(index).actorIndex, 0);
	EXPECT_EQ(text(index).inkColor, 33);
	EXPECT_EQ(text(index).outlineColor, 44);
	// The first page, "AB", is 8 pixels wide, so centring it on the actor's screen x (sprite x
	// minus camera x) subtracts 4.
	EXPECT_EQ(text(index).left, mainSprite().x - engine->_cameraX - 4);
	EXPECT_LE(text(index).top + text(index).textHeight, 398);
}

TEST_F(ScreenTextFixture, AFourthTextIsFatalAndMissingItemsEndAtOnce) {
	enterScene();
	Common::String missing = "NOPE";
	const int16 slot = loadText();
	const int refs = engine->_resourceManager->getRefCount(slot);
	const int16 index = engine->addLooseScreenText(100, 200, slot, missing);
	// The key NOPE is not in the resource, so no text is created and nothing waits for a click.
	EXPECT_FALSE(text(index).used) << "nothing to show: no page waits for a click";
	EXPECT_FALSE(engine->_screenTextActive);
	EXPECT_EQ(engine->_resourceManager->getRefCount(slot), refs - 1) << "the text's reference is given back";
	using namespace Op;
	// The script shows a text whose key is missing, then sets global 7. Four frames are enough
	// only if the text opcode does not block.
	runProgram({Code().add(looseText(300, 250, "NOPE")).add(setGlobal(7, k(1))).add(stopSelf(1))});
	gameFrames(4);
	EXPECT_EQ(engine->_globalScriptVars[7], 1) << "a script waiting for it goes on without a click";
	Common::String key = "TWO";
	engine->addLooseScreenText(100, 200, loadText(), key);
	engine->addLooseScreenText(100, 200, loadText(), key);
	engine->addLooseScreenText(100, 200, loadText(), key);
	// Three texts fill the table, so the fourth call throws instead of replacing one of them.
	EXPECT_THROW(engine->addLooseScreenText(100, 200, loadText(), key), Common::FatalError);
}

TEST_F(ScreenTextFixture, ScriptsWaitForTheirTextAndClicksTurnItsPages) {
	enterScene();
	using namespace Op;
	runProgram({Code()
	                .add(looseText(300, 250, "TWO"))
	                .add(setGlobal(7, k(1)))
	                .add(looseText(300, 250, "ONE"))
	                .add(setGlobal(8, k(1)))
	                .add(stopSelf(1)),
	            Code().add(looseText(300, 250, "ONE")).add(stopSelf(2))});
	// Within three frames script 1 reaches its first text and blocks before setting global 7.
	gameFrames(3);
	ASSERT_TRUE(text(0).used);
	EXPECT_EQ(engine->_globalScriptVars[7], 0) << "the script waits for its text";
	EXPECT_TRUE(engine->_screenTextActive);

	// A second text while one is shown is lost and its script goes on.
	engine->startScript(0, 2);
	gameFrames(2);
	EXPECT_FALSE(text(1).used);
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[2].status, Brimlock::kScriptStopped);

	// The arguments after the frame count give a click at (300, 300) with button 1. It moves TWO
	// to its second page, which has two lines.
	gameFrames(1, 300, 300, 1);
	EXPECT_EQ(text(0).currentPage, 1);
	EXPECT_EQ(text(0).lineCount, 2);
	EXPECT_EQ(engine->_globalScriptVars[7], 0);
	gameFrames(1, 300, 300, 1);
	EXPECT_EQ(text(0).currentPage, 1) << "the button must be let go first";
	// A frame with no button down counts as the release; the click after it passes the last page
	// and frees the text.
	gameFrames(1);
	gameFrames(1, 300, 300, 1);
	EXPECT_FALSE(text(0).used);
	gameFrames(3); // the wait ends, then one instruction a frame
	EXPECT_EQ(engine->_globalScriptVars[7], 1) << "the last click frees the text and the script goes on";
	EXPECT_TRUE(text(0).used) << "the next text";
	EXPECT_EQ(engine->_globalScriptVars[8], 0);

	// Stopping the waiting script removes its text.
	engine->stopScriptProgram(0);
	EXPECT_FALSE(text(0).used);
	EXPECT_FALSE(engine->_screenTextActive);
}

// Two texts are shown and both are moved to their second page before saving. Loading must restore
// the page, its line count, the key, and the speech state of SAID.
TEST_F(ScreenTextFixture, SavedTextsComeBackOnTheSamePage) {
	enterScene();
	Common::String key = "TWO", said = "SAID";
	engine->addLooseScreenText(300, 250, loadText(), key);
	engine->addLooseScreenText(200, 150, loadText(), said);
	engine->advanceScreenTexts();
	const auto saveBytes = [&]() {
		Common::MemoryWriteStreamDynamic stream(Common::DisposeAfterUse::YES);
		EXPECT_EQ(engine->saveGameStream(&stream).getCode(), Common::kNoError);
		return Bytes(stream.getData(), stream.getData() + stream.size());
	};
	const Bytes saved = saveBytes();
	const int16 sample = text(1).speechSample;
	Common::MemoryReadStream in(saved.data(), (uint32)saved.size());
	ASSERT_EQ(engine->loadGameStream(&in).getCode(), Common::kNoError);
	ASSERT_TRUE(text(0).used);
	EXPECT_EQ(text(0).currentPage, 1);
	EXPECT_EQ(text(0).lineCount, 2);
	EXPECT_EQ(text(0).identifier, "TWO");
	// The restored sample number is one lower than when it was saved, so the current page's speech
	// plays again from its start.
	EXPECT_EQ(text(1).speechSample, sample - 1) << "the page's sample starts again";
	EXPECT_TRUE(engine->_screenTextActive);
	EXPECT_TRUE(engine->_screenTextHasSpeech);
	engine->unloadScreenTexts();
	EXPECT_FALSE(text(0).used);

	// A damaged text reference is refused.
	Bytes damaged = saved;
	const std::string name = "E_TSAY";
	const auto at = std::search(damaged.begin(), damaged.end(), name.begin(), name.end());
	ASSERT_NE(at, damaged.end());
	(*(at + (long)name.size() + 3)) = 0x80; // the type's high byte: negative
	Common::MemoryReadStream bad(damaged.data(), (uint32)damaged.size());
	EXPECT_NE(engine->loadGameStream(&bad).getCode(), Common::kNoError);
	EXPECT_FALSE(text(0).used);
}

} // namespace
} // namespace BrimlockTest
