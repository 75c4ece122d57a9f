// Spoken lines of a loaded test room: part timing, skips, quits, and the
// non-blocking lines that run on inside the gameplay loop.

#include "backend/headless/script.h"
#include "support/warning_capture.h"

#include "engine_fixture.h"
#include "room_fixture.h"
#include "text_fixtures.h"

#include "rooms/blocking_sequence.h"
#include "rooms/playable_scene.h"
#include "velmora.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace Velmora;

// Text ids of the stage cues built in speechRoomFiles; kMissing has no cue at all.
const uint16 kThreeParts = 1;
const uint16 kNoPartCount = 2;
const uint16 kEmptyParts = 3;
const uint16 kTwoParts = 4;
const uint16 kMissing = 99;

using Ended = std::pair<uint8, bool>;

class SpeechRoom : public PlayableScene {
public:
	explicit SpeechRoom(VelmoraEngine *engine) : PlayableScene(engine, RoomFixtures::roomConfig()) {}

	// Records each realtime line's end with its notify flag; the tests read true as finished and
	// false as ended early or never started.
	void realtimeSpeechEnded(uint8 line, bool notify) override { ended.push_back({line, notify}); }
	// Lets a test switch primary speech animation on or off before starting a line.
	bool shouldAnimatePrimarySpeechLine() const override { return animates; }
	void primarySpeechAnimationStarted(uint8 group, uint8 base) override { startedGroups.push_back(group); }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override { frames++; }

	std::vector<std::pair<uint8, bool>> ended;
	std::vector<uint8> startedGroups;
	bool animates = true;
	uint32 frames = 0;
};

RoomFixtures::RoomFiles speechRoomFiles() {
	RoomFixtures::RoomFiles files = RoomFixtures::standardRoom();
	TextFixtures::StageTextFileBuilder text;
	std::vector<std::string> inventory(10, "");
	using TextFixtures::Cue;
	// Each stage cue pairs a text id with a Cue whose second field matches the part count in the
	// constant's name, with 0 for kNoPartCount.
	text.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"x"}, {"x"})
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, inventory, {"Static"})
	    .staticCue(TextFixtures::StageTextFileBuilder::kSecondStaticBlock, 218, 0, Cue{1, 1, 0})
	    .staticCue(TextFixtures::StageTextFileBuilder::kSecondStaticBlock, 218, 1, Cue{1, 1, 0})
	    .stage(RoomFixtures::kStage,
	           {{{kThreeParts, 0}, Cue{500, 3, 0}},
	            {{kNoPartCount, 0}, Cue{500, 0, 0}},
	            {{kEmptyParts, 0}, Cue{503, 2, 0}},
	            {{kTwoParts, 0}, Cue{501, 2, 0}}},
	           {" nothing", " wall", " door"}, {"Hello", "Second part", "Third part", "", ""});
	files.resource003 = text.build();
	return files;
}

class RoomSpeechTest : public VelmoraTest::HostFixture {
protected:
	// Same setup as the sequence tests but with the speech text file installed; the actor starts
	// at (100,300).
	SpeechRoom &loadRoom() {
		RoomFixtures::installRoom(folder, speechRoomFiles());
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = RoomFixtures::kRoom;
		room = std::make_unique<SpeechRoom>(engine.get());
		EXPECT_TRUE(room->load());
		room->initializePreviewState();
		room->setActiveActorPose(100, 300, 2, 0);
		return *room;
	}
	void keyAt(uint32 ms, Common::KeyCode code) {
		Common::Event e;
		e.type = Common::EVENT_KEYDOWN;
		e.kbd.keycode = code;
		InputScript input;
		input.add(system->getMillis() + ms, e);
		system->setInputScript(input);
	}
	/** Runs a blocking line; the time it took. */
	uint32 timeLine(uint16 textId) {
		// The span returned is compared with multiples of 1200 ms, the length each part lasts in
		// this room.
		const uint32 start = system->getMillis();
		room->beginSecondarySpeechLine(textId, 0);
		return system->getMillis() - start;
	}

	VelmoraFixtures::GameFolder folder;
	std::unique_ptr<SpeechRoom> room;
	TestSupport::WarningCapture quiet; ///< the test room has no sound archives
};

TEST(SpeechFramePick, DrawsADifferentFrameOrFallsBackToTheNext) {
	Common::RandomSource random("speech");
	EXPECT_EQ(pickSpeechFrame(random, 0, 0, 1), 0); // one frame: (0 + 1) mod 1
	EXPECT_EQ(pickSpeechFrame(random, 3, 3, 0), 3); // no frames: the base
	for (int i = 0; i < 50; i++) {
		// With arguments 5, 4 and 3, every draw lies from 4 to 6 and differs from 5.
		const uint8 f = pickSpeechFrame(random, 5, 4, 3);
		EXPECT_NE(f, 5);
		EXPECT_GE(f, 4);
		EXPECT_LE(f, 6);
	}
}

TEST(SpeechControllerFace, IdleBlinkOnlyWhenAllowedAndTalkingPicksFrames) {
	SpeechController speech(Common::EN_ANY, false, false);
	Common::RandomSource random("face");
	speech.faceFrame = 4;
	speech.blinking = true;
	// While the secondary overlay is hidden, an advance of any length resets the face: frame 0, no
	// blink and no elapsed time.
	speech.advanceSecondaryActorFacialAnimation(1000, random, 150, 5, false);
	EXPECT_EQ(speech.faceFrame, 0);
	EXPECT_FALSE(speech.blinking);
	EXPECT_EQ(speech.faceElapsedMs, 0u);

	speech.secondaryOverlay.visible = true;
	// Once the overlay is visible, 149 ms is one short of the 150 ms interval and keeps frame 0.
	// The next 1 ms reaches it and picks a frame from 1 to 4, below the count of 5.
	speech.advanceSecondaryActorFacialAnimation(149, random, 150, 5, false);
	EXPECT_EQ(speech.faceFrame, 0);
	speech.advanceSecondaryActorFacialAnimation(1, random, 150, 5, false);
	EXPECT_NE(speech.faceFrame, 0);
	EXPECT_LT(speech.faceFrame, 5);
}

TEST_F(RoomSpeechTest, PartsLastByTheirSubtitleAndSkipsEndAPartOrTheLine) {
	SpeechRoom &r = loadRoom();
	// Three parts of 1200 ms take at least 3600 ms, and the overlay is hidden and emptied
	// afterwards.
	EXPECT_GE(timeLine(kThreeParts), 3u * 1200u);
	EXPECT_FALSE(r.speech().secondaryOverlay.visible);
	EXPECT_TRUE(r.speech().secondaryOverlay.lines.empty());

	const uint32 one = timeLine(kNoPartCount); // a part count of 0 plays one part
	EXPECT_GE(one, 1200u);
	EXPECT_LT(one, 2400u);
	// An unknown id and a cue with empty parts both return almost at once.
	EXPECT_LT(timeLine(kMissing), 100u);
	EXPECT_LT(timeLine(kEmptyParts), 100u);

	keyAt(300, Common::KEYCODE_RETURN); // ends the first part only
	const uint32 stepped = timeLine(kThreeParts);
	// Enter at 300 ms cuts part one short, which leaves at least 300 + 2400 ms but under the full
	// 3600 ms, and no skip flag remains.
	EXPECT_GE(stepped, 2u * 1200u + 300u);
	EXPECT_LT(stepped, 3u * 1200u);
	EXPECT_FALSE(r.skipRequested());

	keyAt(300, Common::KEYCODE_ESCAPE); // ends the whole line
	EXPECT_LT(timeLine(kThreeParts), 1200u);
}

TEST_F(RoomSpeechTest, QuitEndsABlockingLineAtOnce) {
	SpeechRoom &r = loadRoom();
	engine->quitGame();
	// With the engine already quitting, the line returns at once and leaves no overlay.
	EXPECT_LT(timeLine(kThreeParts), 100u);
	EXPECT_FALSE(r.speech().secondaryOverlay.visible);
}

TEST_F(RoomSpeechTest, PrimaryLinesSetTheirColourAndAnimateOnlyWhenTheRoomAsks) {
	SpeechRoom &r = loadRoom();
	r.animates = false;
	// The last three arguments set a colour. Here 30 lands in byte 2 of palette entry 251, even
	// with animation off.
	r.beginPrimarySpeechLine(kNoPartCount, 0, 200, 150, 10, 20, 30);
	EXPECT_TRUE(r.startedGroups.empty());
	EXPECT_EQ(r.surfaces().workingPalette[251 * 3 + 2], 30);
	r.animates = true;
	r.beginPrimarySpeechLine(kNoPartCount, 0, 200, 150, 1, 2, 3);
	// With animation allowed, group 0 starts. Once the blocking line returns, talking is off and
	// the group is back to 0xFF.
	ASSERT_EQ(r.startedGroups.size(), 1u);
	EXPECT_EQ(r.startedGroups[0], 0);
	EXPECT_FALSE(r.speech().primaryTalking);
	EXPECT_EQ(r.speech().primaryGroup, 0xFF);
}

TEST_F(RoomSpeechTest, ARealtimeLineRunsPartByPartInTheLoopAndTellsTheRoom) {
	SpeechRoom &r = loadRoom();
	ASSERT_TRUE(r.startRealtimeSecondarySpeechLine(kTwoParts, 0, 42));
	EXPECT_TRUE(r.speech().secondaryOverlay.visible);
	// Each part runs 1200 ms of gameplay loop time. After 1199 ms the line is still in part 0, the
	// next 1 ms moves it to part 1, and another 1200 ms ends it and reports (42, true).
	EXPECT_EQ(r.realtimeSpeech().partMs, 1200u);
	r.advanceGameplayLoop(1199);
	EXPECT_EQ(r.realtimeSpeech().partIndex, 0);
	r.advanceGameplayLoop(1);
	EXPECT_EQ(r.realtimeSpeech().partIndex, 1);
	EXPECT_TRUE(r.ended.empty());
	r.advanceGameplayLoop(1200);
	EXPECT_FALSE(r.realtimeSpeech().active);
	EXPECT_FALSE(r.speech().secondaryOverlay.visible);
	ASSERT_EQ(r.ended.size(), 1u);
	EXPECT_EQ(r.ended[0], Ended(42, true));
}

TEST_F(RoomSpeechTest, RealtimeLinesEndedEarlyOrNeverStartedAreNotReportedAsFinished) {
	SpeechRoom &r = loadRoom();
	// Neither a missing id nor empty parts starts a line, and any end reported for them must carry
	// false.
	EXPECT_FALSE(r.startRealtimeSecondarySpeechLine(kMissing, 0, 1));
	EXPECT_FALSE(r.startRealtimeSecondarySpeechLine(kEmptyParts, 0, 2));
	EXPECT_FALSE(r.realtimeSpeech().active);
	for (const auto &e : r.ended)
		EXPECT_FALSE(e.second);

	r.ended.clear();
	// A realtime primary line starts at volume 100 and, with these arguments, starts no animation
	// group.
	ASSERT_TRUE(r.startRealtimePrimarySpeechLine(kTwoParts, 0, 300, 100, 1, 2, 3, 0xFF, 7, 0xFF));
	EXPECT_EQ(r.realtimeSpeech().volumePercent, 100);
	EXPECT_TRUE(r.startedGroups.empty());
	r.beginSecondarySpeechLine(kNoPartCount, 0); // a player-actor line leaves it alone
	EXPECT_TRUE(r.realtimeSpeech().active);
	ASSERT_TRUE(r.startRealtimeSecondarySpeechLine(kTwoParts, 0, 8)); // a new line ends it
	ASSERT_EQ(r.ended.size(), 1u);
	EXPECT_EQ(r.ended[0], Ended(7, false));
	r.beginPrimarySpeechLine(kNoPartCount, 0, 200, 150, 1, 2, 3); // a blocking primary line stops it
	EXPECT_FALSE(r.realtimeSpeech().active);
	ASSERT_EQ(r.ended.size(), 2u);
	EXPECT_EQ(r.ended[1], Ended(8, false));
}

TEST_F(RoomSpeechTest, EndingAPlayerActorsRealtimeLinePreparesItsFaceAgain) {
	SpeechRoom &r = loadRoom();
	ASSERT_TRUE(r.startRealtimeSecondarySpeechLine(kTwoParts, 0, 3));
	r.speech().faceFrame = 3;
	r.speech().faceElapsedMs = 40;
	r.speech().blinking = true;
	// Ending the line early clears the overlay and resets the face state the line had set.
	r.finishRealtimeSpeech(false);
	EXPECT_FALSE(r.speech().secondaryOverlay.visible);
	EXPECT_EQ(r.speech().faceFrame, 0);
	EXPECT_EQ(r.speech().faceElapsedMs, 0u);
	EXPECT_FALSE(r.speech().blinking);
}

TEST_F(RoomSpeechTest, WaitingForARealtimeLine) {
	SpeechRoom &r = loadRoom();
	// With no line running, waiting returns false at once.
	EXPECT_FALSE(r.waitForRealtimeSpeech(true));
	ASSERT_TRUE(r.startRealtimeSecondarySpeechLine(kTwoParts, 0, 5));
	// Waiting through both parts returns false and reports the line finished with true.
	EXPECT_FALSE(r.waitForRealtimeSpeech(true));
	ASSERT_EQ(r.ended.size(), 1u);
	EXPECT_TRUE(r.ended[0].second);

	ASSERT_TRUE(r.startRealtimeSecondarySpeechLine(kTwoParts, 0, 6));
	keyAt(100, Common::KEYCODE_ESCAPE);
	// Escape 100 ms into the wait makes it return true and report the line as ended early.
	EXPECT_TRUE(r.waitForRealtimeSpeech(true));
	ASSERT_EQ(r.ended.size(), 2u);
	EXPECT_FALSE(r.ended[1].second);
}

} // namespace

namespace {

TEST_F(RoomSpeechTest, ASequenceInterruptedByQuitDuringSpeechCommitsNothing) {
	SpeechRoom &r = loadRoom();
	Common::Event quit;
	quit.type = Common::EVENT_QUIT;
	InputScript input;
	// The quit arrives 300 ms into the first of three parts. No later step runs, the pose is not
	// applied, both overlays end hidden, and the chain may not finalize.
	input.add(system->getMillis() + 300, quit);
	system->setInputScript(input);

	PlayableScene::BlockingSequence sequence(r);
	SceneActorPose pose;
	pose.x = 250;
	pose.y = 320;
	sequence.secondarySpeech(kThreeParts, 0).primarySpeech(kThreeParts, 0, 200, 150, 1, 2, 3).actorPose(pose, 0);
	EXPECT_EQ(r.activeActorX(), 100);
	EXPECT_FALSE(sequence.canFinalize());
	EXPECT_FALSE(r.speech().secondaryOverlay.visible);
	EXPECT_FALSE(r.speech().primaryOverlay.visible);
}

TEST_F(RoomSpeechTest, ASkippedLineInASequenceStillLetsItFinalize) {
	SpeechRoom &r = loadRoom();
	keyAt(300, Common::KEYCODE_ESCAPE);
	PlayableScene::BlockingSequence sequence(r);
	const uint32 start = system->getMillis();
	// Escape at 300 ms ends the whole line inside its first part. Unlike a quit, this skip still
	// allows finalizing.
	sequence.secondarySpeech(kThreeParts, 0);
	EXPECT_LT(system->getMillis() - start, 1200u);
	EXPECT_TRUE(sequence.canFinalize());
}

} // namespace

namespace {

TEST_F(RoomSpeechTest, AnInventoryActionNoRoomTakesGetsThePlayerActorsRemark) {
	SpeechRoom &r = loadRoom();
	GameplayLoopCursorState state;
	state.actionId = 310;
	state.fromInventoryPanel = true;
	const uint32 start = system->getMillis();
	// Action 310 from the inventory panel is one the room does not take, so the player actor's
	// remark plays. It lasts one part of at least 1200 ms and leaves no action running.
	r.handleInventoryItemClick(state);
	EXPECT_GE(system->getMillis() - start, 1200u);
	EXPECT_FALSE(r.actionRunning());
}

TEST_F(RoomSpeechTest, ActionsNoRoomTakesReachTheSharedHandlers) {
	SpeechRoom &r = loadRoom();
	GameplayState &game = engine->gameplayState();
	game.addInventoryItem(kOwnerVuv, 23);
	game.addInventoryItem(kOwnerVuv, 36);
	GameplayLoopCursorState state;
	state.actionId = 57;
	state.fromInventoryPanel = true;
	// With items 23 and 36 held, action 57 is handled outside the room and ends with 16 held and
	// 23 gone.
	r.handleInventoryItemClick(state);
	EXPECT_TRUE(game.holdsInventoryItem(kOwnerVuv, 16));
	EXPECT_FALSE(game.holdsInventoryItem(kOwnerVuv, 23));
	EXPECT_FALSE(r.actionRunning());

	// Action 232 also reaches the shared handlers; it sets the changing-item flag and writes code
	// 30 into entry 45 of the owner's item codes.
	r.runGameplayAction(232);
	EXPECT_EQ(game.sceneFlags[kFlagChangingItemState], 1);
	EXPECT_EQ(game.inventoryItemCodes[kOwnerVuv][45], 30);
}

TEST_F(RoomSpeechTest, TextsFollowALanguageChange) {
	SpeechRoom &r = loadRoom();
	const Common::String before = r.hotspotTable().itemName(RoomFixtures::kDoorItem);
	ASSERT_FALSE(before.empty());

	TestSupport::WarningCapture warnings;
	folder.remove("RESOURCE.003");
	// With the text file gone, refreshing warns and keeps the names already loaded.
	r.refreshTranslatedText();
	EXPECT_TRUE(warnings.has("Unable to refresh Scene 1010 text after changing language")) << warnings.all();
	EXPECT_EQ(r.hotspotTable().itemName(RoomFixtures::kDoorItem), before);

	TextFixtures::StageTextFileBuilder text;
	text.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"x"}, {"x"})
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, std::vector<std::string>(10, ""),
	                {"Static"})
	    .stage(RoomFixtures::kStage, {}, {" nada", " muro", " puerta"}, {"Hola"});
	folder.write("RESOURCE.003", text.build());
	// A rebuilt file carries other hotspot names. Refreshing picks up the new door name with its
	// leading space kept.
	r.refreshTranslatedText();
	EXPECT_EQ(r.hotspotTable().itemName(RoomFixtures::kDoorItem), " puerta");
	EXPECT_NE(r.hotspotTable().itemName(RoomFixtures::kDoorItem), before);
}

} // namespace
