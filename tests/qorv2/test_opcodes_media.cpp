// Opcodes for sound, music, delta animations, texts, overlays, the display,
// scene changes, dialogue and the inventory.

#include "world_fixture.h"

#include "sound/music.h"
#include "support/warning_capture.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

// Opcode bytes passed to ScriptAsm::op; the tests also write a few raw bytes such as 0x04, 0x07
// and 0x24 directly.
enum : uint8_t {
	kPrintStringLeft = 0x0A,
	kChangeScene = 0x0C,
	kShowDialogue = 0x0D,
	kFrameWait = 0x0F,
	kClearDialogueChoices = 0x15,
	kAddDialogueChoice = 0x16,
	kShowDialogueChoice = 0x17,
	kDismissPanel = 0x18,
	kOpenInventory = 0x29,
	kCheckInventory = 0x2C,
	kPrintStringRight = 0x30,
	kSetPaletteDarkness = 0x31,
	kSetHotspotOverride = 0x34,
	kLoadOverlayFont = 0x38,
	kAddOverlayTextEntry = 0x3A,
	kWaitForSound = 0x41,
	kPlayMusicSlot = 0x44,
	kStopMusicSlot = 0x45,
	kFreeMusicSlot = 0x46,
	kWaitForMusic = 0x47,
	kLoadDeltaAnim = 0x50,
	kPlayDeltaAnim = 0x51,
	kRemoveDeltaAnim = 0x52,
	kSetMidiVolume = 0x5C,
	kSetDeltaRange = 0x61,
	kClearDeltaRange = 0x62,
	kAddDeltaSfx = 0x63,
	kClearDeltaSfxList = 0x64,
	kSetCursorType = 0x67,
	kTalkTo = 0x6D,
};

using Qorv2MediaOpcodes = WorldFixture;

/** The scene's strings: the given lines, one entry each; entry k starts at the returned offset k. */
std::vector<uint16_t> installSceneStrings(const std::vector<std::string> &lines) {
	// scrambleEntries gives the encoded block the scene expects, one entry per line.
	const Bytes block = scrambleEntries(lines);
	// With DisposeAfterUse::YES the stream frees the buffer itself, so it gets its own malloc'd
	// copy instead of the local vector's storage, which dies on return.
	byte *copy = (byte *)malloc(block.size());
	memcpy(copy, block.data(), block.size());
	Scenes::instance().setSceneStrings(
	    new Common::MemoryReadStream(copy, (uint32)block.size(), Common::DisposeAfterUse::YES));
	// Each entry takes 2 bytes plus its characters: {"Hallo", "Welt"} yields offsets 0 and 7.
	std::vector<uint16_t> offsets;
	uint16_t at = 0;
	for (const std::string &line : lines) {
		offsets.push_back(at);
		at = (uint16_t)(at + 2 + line.size());
	}
	return offsets;
}

TEST_F(Qorv2MediaOpcodes, FileNamesAndTextToSpeechLines) {
	// The literal is split so that the hex escape ends after 05; written together, \x05B would be
	// read as a single escape. The leading 0x05 byte is dropped from the name.
	EXPECT_EQ(Script::normalizeFileName(std::string("\x05" "BOOM1").c_str()), "BOOM1");
	EXPECT_EQ(Script::normalizeFileName("DOOR.WAV"), "DOOR.WAV");
	EXPECT_EQ(Script::stripAudioExtension("DOOR.WAV"), "DOOR");
	// Only the last extension goes.
	EXPECT_EQ(Script::stripAudioExtension("a.flac.ogg"), "a.flac");
	// Not every extension is stripped: .WAV and .ogg go, .mid stays.
	EXPECT_EQ(Script::stripAudioExtension("song.mid"), "song.mid");
	EXPECT_EQ(Script::joinTtsLines({"a", "b c"}), "a b c");

	// The field stops at 13 bytes and at the instruction's end, dropping zero bytes.
	world(true);
	ScriptAsm a(true);
	// The 13-byte name field is cut at its first zero byte; the trailing 1 sets the duck flag.
	a.op(kAddDeltaSfx, {a.imm(2), {5, 'B', 'O', 'O', 'M', '1', 0, 0, 0, 0, 0, 0, 0}, a.imm(1)});
	// The name field ends with the instruction after four bytes, and with no third operand the
	// event does not duck.
	a.op(kAddDeltaSfx, {a.imm(3), {'D', 'O', 'O', 'R'}});
	runScene(a);
	ASSERT_EQ(engine->_deltaState.sfxEvents.size(), 2u);
	EXPECT_EQ(engine->_deltaState.sfxEvents[0].file, "BOOM1");
	EXPECT_TRUE(engine->_deltaState.sfxEvents[0].duck);
	EXPECT_EQ(engine->_deltaState.sfxEvents[1].file, "DOOR");
	EXPECT_FALSE(engine->_deltaState.sfxEvents[1].duck);
}

TEST_F(Qorv2MediaOpcodes, MusicSlotsFadesAndVolumes) {
	Qorv2Engine &e = world(false);
	withChip(e);
	Script::ScriptExecutor &x = exec();
	// Script slot 1 is stored at index 0 of _musicSlots.
	x._musicSlots[0] = toArray(song({0, 0xFF}));
	ScriptAsm a(false);
	a.op(kPlayMusicSlot, {a.imm(1), a.imm(0), a.imm(4)});
	runScene(a);
	EXPECT_EQ(x.scriptError(), 0);
	EXPECT_EQ(x._activeMusicSlot, 1);
	EXPECT_EQ(x._musicFadeMode, 1) << "a fade in";
	EXPECT_EQ(x._musicLevel, 63);
	EXPECT_TRUE(e.music().isSongPlaying());

	ScriptAsm other(false);
	// Slot 2 is not the active slot, so this stop changes nothing.
	other.op(kStopMusicSlot, {other.imm(2), other.imm(1), other.imm(0)});
	runScene(other);
	EXPECT_EQ(x._activeMusicSlot, 1) << "another slot is left alone";

	ScriptAsm out(false);
	// Stopping the active slot with these operands starts a fade out (mode 2), and kWaitForMusic
	// then leaves the script waiting.
	out.op(kStopMusicSlot, {out.imm(1), out.imm(0), out.imm(3)}).op(kWaitForMusic);
	runScene(out);
	EXPECT_EQ(x._musicFadeMode, 2);
	EXPECT_TRUE(x._musicWait);
	// Cleared by hand so that the next script is not held by the music wait.
	x._musicWait = false;

	ScriptAsm free(false);
	// Freeing the active slot empties its data, clears the active slot and stops the song.
	free.op(kFreeMusicSlot, {free.imm(1)});
	runScene(free);
	EXPECT_EQ(x._activeMusicSlot, 0);
	EXPECT_TRUE(x._musicSlots[0].empty());
	EXPECT_FALSE(e.music().isSongPlaying());

	world(true);
	ScriptAsm v(true);
	// 50 gives level 31, which matches 63 × 50 / 100 = 31.5 truncated.
	v.op(kSetMidiVolume, {v.imm(50)});
	runScene(v);
	EXPECT_EQ(exec()._musicLevel, 31);
}

TEST_F(Qorv2MediaOpcodes, DeltaFrameIntervalsAboveAByte) {
	Qorv2Engine &e = world(false);
	e._deltaState.loaded = true;
	e._deltaState.numFrames = 3;
	e._deltaState.frameList.resize(3);
	// An interval of 300 does not fit in a byte, so an 8-bit countdown could not reach it; frames
	// 1 to 3 are played.
	ASSERT_TRUE(e.startDeltaPlayback(1, 3, 300, false));
	EXPECT_EQ(e._deltaState.currentFrame, 1) << "the first frame shows at once";
	// Each of the first 299 ticks must keep the playback running without advancing; the 300th tick
	// moves to frame 2.
	for (int t = 0; t < 299; t++)
		ASSERT_TRUE(e.tickDeltaPlayback()) << t;
	EXPECT_EQ(e._deltaState.currentFrame, 1) << "299 ticks of an interval of 300";
	EXPECT_TRUE(e.tickDeltaPlayback());
	EXPECT_EQ(e._deltaState.currentFrame, 2);
}

TEST_F(Qorv2MediaOpcodes, DeltaAnimations) {
	Qorv2Engine &e = world(true);
	ScriptAsm a(true);
	// The range operands become the rectangle's left, top, right and bottom.
	a.op(kSetDeltaRange, {a.imm(1), a.imm(2), a.imm(3), a.imm(4)});
	// Nothing is loaded yet, so the play opcode does not wait and setVar runs in the same pass.
	a.op(kPlayDeltaAnim, {a.imm(1), a.imm(5), a.imm(1), a.imm(0)}).setVar(1, a.imm(1));
	TestSupport::WarningCapture log;
	runScene(a);
	EXPECT_EQ(e._deltaState.frameRange, Common::Rect(1, 2, 3, 4));
	EXPECT_EQ(exec().getVariableValue(1), 1u) << "nothing loaded: no wait";

	// A fake two-frame animation is marked loaded without any resource behind it.
	e._deltaState.loaded = true;
	e._deltaState.numFrames = 2;
	e._deltaState.frameList.resize(2);
	ScriptAsm play(true);
	// Clearing the range restores the full 640 x 400 screen, with inclusive corners (639, 399).
	play.op(kClearDeltaRange).op(kPlayDeltaAnim, {play.imm(2), play.imm(0), play.imm(0), play.imm(0)});
	play.setVar(2, play.imm(1));
	// The engine's background carries a marked pixel and the view's copy starts blank, so seeing
	// 77 in the view proves the copy was refreshed.
	e._sceneBackground.create(640, 400);
	e._sceneBackground.clear(0);
	e._sceneBackground.setPixel(5, 5, 77);
	e.findGameView()->_sceneBackground.create(640, 400);
	e.findGameView()->_sceneBackground.clear(0);
	runScene(play);
	EXPECT_EQ(e._deltaState.frameRange, Common::Rect(0, 0, 639, 399));
	EXPECT_TRUE(exec()._deltaWait);
	EXPECT_EQ(pixelAt(e.findGameView()->_sceneBackground, 5, 5), 77) << "the view's background copy is refreshed";
	EXPECT_EQ(exec().getVariableValue(2), 0u);
	EXPECT_FALSE(e.tickDeltaPlayback()) << "the last frame ends the playback";
	// Releasing the wait and resuming runs the setVar that follows the play opcode.
	exec()._deltaWait = false;
	exec().run(false);
	EXPECT_EQ(exec().getVariableValue(2), 1u);

	ScriptAsm list(true);
	list.op(kClearDeltaSfxList);
	// 33 additions: the 33rd fails with error 0x33, so the list holds at most 32 events.
	for (int i = 0; i < 33; i++)
		list.op(kAddDeltaSfx, {list.imm(i), {'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, list.imm(0)});
	list.op(kRemoveDeltaAnim);
	runScene(list);
	EXPECT_EQ(exec().scriptError(), 0x33);
	EXPECT_EQ(e._deltaState.sfxEvents.size(), 32u) << "the 32 earlier events stay";

	ScriptAsm load(true);
	// Resource 3 does not exist, which gives error 0x01.
	load.op(kLoadDeltaAnim, {load.u8(3)});
	runScene(load);
	EXPECT_EQ(exec().scriptError(), 0x01) << "no such resource";
}

TEST_F(Qorv2MediaOpcodes, SoundWaitsNeedTheSoundSystem) {
	world(false);
	ScriptAsm a(false);
	a.op(kWaitForSound).setVar(1, a.imm(1));
	// With sound disabled the wait is skipped and the variable is set in the same run.
	exec()._soundEnabled = false;
	runScene(a);
	EXPECT_EQ(exec().getVariableValue(1), 1u);
	// With sound enabled, the same script stops in kWaiting on the sound wait.
	exec()._soundEnabled = true;
	runScene(a);
	EXPECT_TRUE(exec()._soundWait);
	EXPECT_EQ(exec().state(), Script::ScriptExecutor::kWaiting);
}

TEST_F(Qorv2MediaOpcodes, TextBoxesAndDisplay) {
	Qorv2Engine &e = world(false);
	const auto offsets = installSceneStrings({"Hallo", "Welt"});
	// A font with one known glyph, so the width of unknown letters can be traced in the position
	// check below.
	e._text._dialogueFont.count = 1;
	e._text._dialogueFont.glyphs[0].code = 'l';
	e._text._dialogueFont.glyphs[0].width = 9;
	ScriptAsm a(false);
	a.op(kPrintStringRight, {a.imm(50), a.imm(20), a.u16(offsets[0]), a.u16(2)}).setVar(1, a.imm(1));
	// The cursor starts disabled so that the switch to walk mode is visible.
	exec()._cursorMode = Script::kMouseDisabled;
	runScene(a);
	EXPECT_TRUE(exec()._textBoxWait);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseWalk) << "the player must be able to click the box away";
	EXPECT_EQ(view()._stringBoxLines.size(), 2u);
	// "Hallo": 'l' twice (10 each) and three unknown letters as wide as the widest glyph (9).
	EXPECT_EQ(view()._textBoxPos.x, 50 - (47 + 18));
	// Dismissing the box and resuming runs the setVar after the print.
	exec()._textBoxWait = false;
	exec().run(false);
	EXPECT_EQ(exec().getVariableValue(1), 1u);

	ScriptAsm d(false);
	// 0xFFFB read as a signed word is -5, and the darkness ends at 0; 250 ends at 100, so the
	// value is kept within 0..100.
	d.op(kSetPaletteDarkness, {d.imm(0xFFFB)});
	d.setVar(2, d.imm(1));
	// Hotspot 0x805 is stored at _hotspotRemap[4] and holds 7; overriding it with itself (below)
	// resets it to 0xFFFF.
	d.op(kSetHotspotOverride, {d.imm(0x805), d.imm(0x807)});
	runScene(d);
	EXPECT_EQ(e._darknessPercent, 0);
	EXPECT_EQ(e._hotspotRemap[4], 7);
	ScriptAsm back(false);
	back.op(kSetPaletteDarkness, {back.imm(250)}).op(kSetHotspotOverride, {back.imm(0x805), back.imm(0x805)});
	runScene(back);
	EXPECT_EQ(e._darknessPercent, 100);
	EXPECT_EQ(e._hotspotRemap[4], 0xFFFF);
	ScriptAsm far(false);
	// 0x811 is hotspot 17, past generation 1's range.
	far.op(kSetHotspotOverride, {far.imm(0x811), far.imm(0x801)});
	runScene(far);
	EXPECT_EQ(exec().scriptError(), 0x1E) << "generation 1 has 16 hotspots";

	world(true);
	ScriptAsm cursor(true);
	// Type 0x17 leaves the walk cursor in place.
	cursor.op(kSetCursorType, {cursor.imm(0x17)}).setVar(1, cursor.special(0x0B));
	exec()._cursorMode = Script::kMouseWalk;
	runScene(cursor);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseWalk) << "setCursorType ignores UseInventory";
	ScriptAsm look(true);
	// Type 0x14 selects look mode; the same hotspot 0x811 that failed in generation 1 is accepted
	// here.
	look.op(kSetCursorType, {look.imm(0x14)}).op(kSetHotspotOverride, {look.imm(0x811), look.imm(0x801)});
	runScene(look);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseLook);
	EXPECT_EQ(exec().scriptError(), 0) << "generation 2 has 32 hotspots";
}

TEST_F(Qorv2MediaOpcodes, OverlayTexts) {
	world(false);
	const auto offsets = installSceneStrings({"Kurz", std::string(41, 'x'), std::string(40, 'y')});
	struct Case {
		const char *name;
		bool fontLoaded;
		uint entries;
		uint16_t offset, type;
		uint16_t error;
		uint added;
	} cases[] = {
	    {"no font", false, 0, offsets[0], 1, 0x21, 0},     {"full", true, 10, offsets[0], 1, 0x22, 0},
	    {"type 2", true, 0, offsets[0], 2, 0x23, 0},       {"41 characters", true, 0, offsets[1], 1, 0x24, 0},
	    {"40 characters", true, 0, offsets[2], 1, 0, 1},   {"short", true, 9, offsets[0], 1, 0, 1},
	};
	for (const Case &c : cases) {
		// Entries are prefilled to test the capacity: with 10 the list is full, with 9 one more
		// fits.
		view()._overlayTextEntries.resize(c.entries);
		exec()._overlayTextActive = c.fontLoaded;
		ScriptAsm a(false);
		a.op(kAddOverlayTextEntry, {a.imm(1), a.imm(2), a.imm(0), a.u16(c.offset), a.u16(c.type)});
		TestSupport::WarningCapture log;
		runScene(a);
		EXPECT_EQ(exec().scriptError(), c.error) << c.name;
		EXPECT_EQ(view()._overlayTextEntries.size(), c.entries + c.added) << c.name;
	}

	// Without a view the instruction is passed over, not run as opcodes.
	engine->setGameView(nullptr);
	ScriptAsm a(false);
	a.op(kAddOverlayTextEntry, {a.imm(1), a.imm(2), a.imm(0), a.u16(offsets[0]), a.u16(1)}).setVar(1, a.imm(1));
	TestSupport::WarningCapture log;
	runScene(a);
	EXPECT_EQ(exec().scriptError(), 0);
	EXPECT_EQ(exec().getVariableValue(1), 1u);
	// No resync warning shows that the operands were skipped by length instead of being decoded as
	// opcodes.
	EXPECT_EQ(log.count("resyncing"), 0u);
}

TEST_F(Qorv2MediaOpcodes, DialogueAndChoices) {
	world(false);
	const auto offsets = installSceneStrings({"Guten Tag", "Ja", "Nein"});
	actor(2, 1, Common::Point(10, 10));
	ScriptAsm a(false);
	// 0x402 names object 2, the actor placed above, in the same way that 0x409 names the missing
	// object 9 in SpeakerErrors.
	a.op(kShowDialogue, {a.imm(0x402), a.imm(5), a.imm(6), a.imm(1), a.u16(offsets[0]), a.u16(1)});
	a.op(kClearDialogueChoices);
	a.op(kAddDialogueChoice, {a.imm(7), a.u16(offsets[1]), a.u16(1)});
	a.op(kAddDialogueChoice, {a.imm(9), a.u16(offsets[2]), a.u16(1)});
	a.op(kShowDialogueChoice, {a.imm(10), a.imm(20), a.imm(0)});
	a.setVar(1, a.special(0x0D));
	runScene(a);
	EXPECT_TRUE(view()._speechBoxVisible);
	EXPECT_EQ(exec()._dialogueWord, 2);
	EXPECT_EQ(view()._stringBoxLines[0], "Guten Tag");
	// The first run stops on the speech box; resuming it reaches the choice menu.
	exec()._textBoxWait = false;
	exec().run(false);
	EXPECT_TRUE(view()._dialogueChoiceActive);
	ASSERT_EQ(exec()._dialogueChoiceIds.size(), 2u);
	// Picking the second id puts its value 9 into variable 1 through special 0x0D.
	exec()._selectedDialogueChoice = exec()._dialogueChoiceIds[1];
	exec()._textBoxWait = false;
	exec().run(false);
	EXPECT_EQ(exec().getVariableValue(1), 9u);

	ScriptAsm many(false);
	// 17 additions: the 17th fails with 0x0E, so at most 16 choices are held.
	for (int i = 0; i < 17; i++)
		many.op(kAddDialogueChoice, {many.imm(i), many.u16(offsets[1]), many.u16(1)});
	runScene(many);
	EXPECT_EQ(exec().scriptError(), 0x0E);
	EXPECT_EQ(exec()._dialogueChoices.size(), 16u);
}

TEST_F(Qorv2MediaOpcodes, TalkToWaitsForTheLinesWithoutAVoice) {
	world(true);
	const auto offsets = installSceneStrings({"Hallo", "Du"});
	actor(1, 1, Common::Point(10, 10), 38);
	ScriptAsm a(true);
	a.op(kTalkTo, {a.imm(0), a.imm(10), a.imm(20), Code(13, 0), a.u16(offsets[0]), a.u16(2), a.imm(0)});
	exec()._cursorMode = Script::kMouseLook;
	runScene(a);
	EXPECT_EQ(exec().scriptError(), 0);
	EXPECT_TRUE(exec()._frameWaitActive);
	EXPECT_EQ(exec()._frameWait, 18 + 7);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseDisabled);
	// Operands (10, 20) in half resolution become (20, 40).
	EXPECT_EQ(view()._portraitPos, Common::Point(20, 40)) << "half-resolution positions are doubled";

	// Ending the frame wait and clearing the talk flag lets the same instruction run again down
	// the portrait-only path.
	exec().endFrameWait();
	exec()._talkFlag = false;
	runScene(a);
	EXPECT_TRUE(view()._stringBoxLines.empty()) << "only the portrait without the talk flag";
}

TEST_F(Qorv2MediaOpcodes, SpeakerErrors) {
	struct Case {
		const char *name;
		std::vector<uint32_t> operands;
		uint slots;
		uint16_t error;
	} cases[] = {
	    {"side 2", {0x402, 0, 0, 2}, 21, 0x05},
	    {"no silent portrait", {0x402, 0, 0, 0}, 18, 0x06},
	    {"no object", {0x409, 0, 0, 0}, 21, 0x19},
	};
	for (const Case &c : cases) {
		// The fixture is torn down and set up again so that each case gets a fresh engine and
		// world.
		TearDown();
		SetUp();
		world(false);
		const auto offsets = installSceneStrings({"x"});
		// 18 slots lack the silent portrait that the 21-slot actor has.
		actor(2, 1, Common::Point(0, 0), c.slots);
		ScriptAsm a(false);
		// The operands are encoded as immediates; the string offset and line count follow as raw
		// words, low byte first.
		Code body = immediates(a, c.operands);
		const Code tail = {uint8_t(offsets[0]), 0, 1, 0};
		body.insert(body.end(), tail.begin(), tail.end());
		a.op(kShowDialogue, {body}).setVar(1, a.imm(1));
		TestSupport::WarningCapture log;
		runScene(a);
		EXPECT_EQ(exec().scriptError(), c.error) << c.name;
		EXPECT_FALSE(exec()._textBoxWait) << c.name;
		// Variable 1 staying 0 shows that the script stopped at the error.
		EXPECT_EQ(exec().getVariableValue(1), 0u) << c.name;
	}
}

TEST_F(Qorv2MediaOpcodes, ChangeSceneErrors) {
	struct Case {
		const char *name;
		bool gen2;
		std::vector<uint32_t> operands;
		uint16_t error;
	} cases[] = {
	    {"scene 0", false, {0, 1, 1}, 0x03},    {"scene 513", true, {513}, 0x03},
	    {"speed 0 fades", false, {2, 0, 0}, 0x26}, {"speed 65 fades", false, {2, 0, 65}, 0x26},
	    {"mode 2", false, {2, 2, 1}, 0x04},
	};
	for (const Case &c : cases) {
		TearDown();
		SetUp();
		world(c.gen2);
		ScriptAsm a(c.gen2);
		// Generation 2 takes only the scene number; generation 1 takes scene, mode and speed, with
		// speed valid from 1 to 64.
		a.op(kChangeScene, {immediates(a, c.operands)}).setVar(1, a.imm(1));
		TestSupport::WarningCapture log;
		runScene(a);
		EXPECT_EQ(exec().scriptError(), c.error) << c.name;
		// Every rejected change leaves the game in scene 1.
		EXPECT_EQ(Scenes::instance().currentScene, 1u) << c.name;
		EXPECT_EQ(exec().getVariableValue(1), 0u) << c.name;
	}
}

TEST_F(Qorv2MediaOpcodes, AScriptOpenedInventoryResumesAfterItsInstruction) {
	world(false);
	ScriptAsm three(false), four(false);
	three.setVar(1, three.imm(1)).op(kOpenInventory, {three.imm(0x401)}).setVar(2, three.imm(1));
	// 0x24 adds 1 to variable 3, so any run of object 4's script is visible.
	four.op(0x24, {four.var(3), four.imm(1)});
	actor(1, 1, Common::Point(0, 0));
	actor(3, 1, Common::Point(0, 0), 21, three.code);
	actor(4, 1, Common::Point(0, 0), 21, four.code);
	// The use-inventory cursor and input word x = 17 belong to the script context that
	// openInventory saves; the restore below puts 17 back.
	exec()._cursorMode = Script::kMouseUseInventory;
	exec()._inputWords.x = 17;
	installSceneScript({});
	exec().run(true);
	EXPECT_EQ(exec().getVariableValue(1), 1u);
	EXPECT_EQ(exec().getVariableValue(2), 0u);
	EXPECT_EQ(exec().getVariableValue(3), 0u) << "the pass ends after the script that opened the inventory";
	EXPECT_TRUE(exec()._inventoryOpenedByScript);
	EXPECT_EQ(exec()._inventoryReturnMode, Script::kMouseUse);
	EXPECT_EQ(view()._panelState, 2) << "the protagonist's inventory is open";

	exec()._inputWords.x = 0;
	exec().restoreOpenInventoryScriptContext();
	EXPECT_EQ(exec()._inputWords.x, 17);
	exec().run(false);
	EXPECT_EQ(exec().getVariableValue(2), 1u) << "object 3 resumed after openInventory";
	EXPECT_EQ(exec().getVariableValue(3), 1u) << "and the pass went on with object 4";

	ScriptAsm check(false);
	check.op(kCheckInventory, {check.imm(0x403), check.imm(1)}).setVar(5, check.special(0x28));
	runScene(check);
	EXPECT_EQ(exec().getVariableValue(5), 1u);
}

/** A generation-1 game of scenes 1 and 2 with the given scripts and the actor (object 1) in scene 2. */
Bytes twoSceneGame(const Code &first, const Code &second) {
	Gen1Layout layout;
	layout.scenes.resize(2);
	for (uint16_t n = 1; n <= 2; n++) {
		layout.scenes[n - 1].number = n;
		layout.scenes[n - 1].graphics = buildGen1SceneGraphics(simpleGen1Graphics());
	}
	layout.scenes[0].script = first;
	layout.scenes[1].script = second;
	layout.startScene = 1;
	ObjectSpec hero;
	// Owner 2 places the actor in scene 2.
	hero.owner = 2;
	hero.slots.resize(21);
	layout.objects.push_back(hero);
	return buildGen1(layout);
}

TEST_F(Qorv2MediaOpcodes, ChangeSceneEntersTheNewSceneAndAbandonsTheOldScript) {
	// The new scene counts its initialisation passes in variable 10 and its repeat passes in 12.
	ScriptAsm entry(false);
	entry.op(0x04, {entry.special(0x26)}).op(0x24, {entry.var(10), entry.imm(1)}).op(0x07);
	entry.op(0x04, {entry.special(0x0B)}).op(0x24, {entry.var(12), entry.imm(1)}).op(0x07);
	ScriptAsm first(false);
	// After the change, setVar(11) must never run.
	first.op(kChangeScene, {first.imm(2), first.imm(1), first.imm(1)}).setVar(11, first.imm(1));
	writeFile("RESOURCE.QRV", twoSceneGame(first.code, entry.code));
	Qorv2Engine &e = makeEngine();
	// The view must exist before readResourceFile, which runs the start scene's script.
	e.setGameView(new View1(&e));
	e.readResourceFile();
	ASSERT_EQ(Scenes::instance().currentScene, 2u) << "the start scene ran its script, which changed scene";
	EXPECT_EQ(exec().getVariableValue(10), 1u) << "the initialisation pass ran once";
	EXPECT_GE(exec().getVariableValue(12), 1u) << "and a repeat pass followed it";
	EXPECT_EQ(exec().getVariableValue(11), 0u) << "the rest of the old script was abandoned";
	EXPECT_EQ(Scenes::instance().previousScene, 1u);
	ASSERT_EQ(view()._characters.size(), 1u) << "the actor entered scene 2";
	EXPECT_EQ(exec().state(), Script::ScriptExecutor::kIdle);
}

TEST_F(Qorv2MediaOpcodes, ScenesThatSendEachOtherOnStopAtTheNestingLimit) {
	ScriptAsm one(false), two(false);
	one.op(kChangeScene, {one.imm(2), one.imm(1), one.imm(1)});
	two.op(kChangeScene, {two.imm(1), two.imm(1), two.imm(1)});
	writeFile("RESOURCE.QRV", twoSceneGame(one.code, two.code));
	Qorv2Engine &e = makeEngine();
	e.setGameView(new View1(&e));
	TestSupport::WarningCapture log;
	e.readResourceFile();
	// Two scenes that keep sending each other back are cut off by one warning instead of endless
	// recursion.
	EXPECT_EQ(log.count("nested scene changes"), 1u);
	EXPECT_EQ(exec().state(), Script::ScriptExecutor::kIdle);
}

} // namespace

TEST_F(Qorv2MediaOpcodes, DeltaOpcodesWithoutOperandsSkipTheRestOfTheirInstruction) {
	for (byte opcode : {(byte)kRemoveDeltaAnim, (byte)kClearDeltaRange, (byte)kClearDeltaSfxList}) {
		world(true);
		ScriptAsm a(true);
		// Two stray 0xEE bytes follow operandless opcodes; variable 1 being set shows they were
		// skipped rather than executed.
		a.op(opcode, {a.u8(0xEE), a.u8(0xEE)}).setVar(1, a.imm(1));
		runScene(a);
		EXPECT_EQ(exec().scriptError(), 0) << "opcode " << (int)opcode;
		EXPECT_EQ(exec().getVariableValue(1), 1u) << "opcode " << (int)opcode;
	}
}
