// Rutger's place: the greeting and his conversation, the pipe he lights
// and smokes with the hero, and the seeds he sows; each visit is a scene
// that ends by leaving. No game is saved here.

#include "dashwick/rooms/chapter6/scene8230.h"

#include "common/textconsole.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/rooms/topic_table.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

// Rutger speaks as speaker 1, so the constructor gives that slot this colour for his lines.
const uint8 kRutgerColour = 35;
// Text numbers of the hero's and Rutger's greeting and topic lines; each sits in a `sayInTurn` cue
// paired with a variant.
const uint16 kHeroTalk = 80;
const uint16 kRutgerTalk = 90;
// The hero enters here on every visit and walks back here before `finishCustomConversation`
// leaves.
const Common::Point kDoorway(698, 560);
const Common::Point kBeforeRutger(541, 495);
const Common::Point kBesideTable(564, 549);
// Chunk and frame-count pairs. `loadCustomResources` loads them only for room 8231, and the puff
// actions pass them to `beginRoomAnimation`.
const uint kPipeChunk = 8, kPipeFrames = 193;
const uint kVirerChunk = 9, kVirerFrames = 109;
const uint kSeedChunk = 7, kSeedFrames = 26;
// The hero's pose after his puff. `buildVirerPuff` ends on this frame: i = 79 gives 79 + 17 = 96.
const uint kVirerPoseFrame = 96;
// Set as every depth threshold but the first in `drawHeroInPuff`, so the room's depth mask never
// hides the hero during Rutger's puff.
const int16 kBehindEverything = 32767;

// `RutgerFrames`' constructor expands these at compile time into `kRutgerFrames.plain`. The last
// run ends at index 172, which is `kRutgerPositions - 1`.
constexpr FrameRun kRutgerRuns[] = {
    {0, 33, 0, 33},      {34, 40, 33, 33},   {41, 45, 34, 38},  {46, 46, 33, 33},    {47, 51, 34, 38},
    {52, 59, 33, 33},    {60, 103, 39, 82},  {104, 110, 82, 82}, {111, 115, 83, 87}, {116, 116, 82, 82},
    {117, 121, 83, 87},  {122, 129, 82, 82}, {130, 137, 93, 100}, {138, 139, 100, 100}, {140, 172, 32, 0},
};
// Expanded into `kRutgerFrames.pipe`. The last run ends at 226, which is `kPipePositions - 1`.
constexpr FrameRun kPipeRuns[] = {
    {0, 39, 0, 39},     {40, 40, 39, 39},    {41, 45, 40, 44},   {46, 46, 39, 39},     {47, 51, 40, 44},
    {52, 59, 39, 39},   {60, 194, 46, 180},  {195, 199, 39, 39}, {200, 216, 38, 22},   {217, 226, 183, 192},
};

struct RutgerFrames {
	uint8 plain[Scene8230::kRutgerPositions] = {};
	uint8 pipe[Scene8230::kPipePositions] = {};

	constexpr RutgerFrames() {
		expandFrameRuns(kRutgerRuns, plain);
		expandFrameRuns(kPipeRuns, pipe);
	}
};

// `rutgerFrame` reads this single table. Action 411 also passes `pipe` straight to
// `beginRoomAnimation`, using its first 34 entries.
constexpr RutgerFrames kRutgerFrames;

/** The sowing: frames 0-17, frame 17 held thirty steps, then 18-25. */
struct SowingList {
	// 56 = 18 steps for frames 0-17, plus 30 held steps, plus 8 steps for frames 18-25.
	uint8 frames[56] = {};

	constexpr SowingList() {
		// For example, i = 47 still gives 17, i = 48 gives 48 - 30 = 18, and i = 55 gives 25, the
		// last of the 26 seed frames.
		for (uint i = 0; i < 56; ++i)
			frames[i] = (uint8)(i < 18 ? i : i < 48 ? 17 : i - 30);
	}
};

constexpr SowingList kSowing;

/** The smoke frame of a puff step: steps `first`..`last` show frames 1 onwards, every other step none. */
uint smokeFrame(uint32 step, uint32 first, uint32 last) {
	// For Rutger's puff, step 106 gives frame 1 and step 143 gives 38, the last of the 39 smoke
	// frames. Step 144 gives 0.
	return step >= first && step <= last ? step - first + 1 : 0;
}

} // namespace

Scene8230::Scene8230(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_speechColors[1] = kRutgerColour;
}

// Clamping is needed because drawing adds a speech offset of up to 5 to a rest index. For example,
// index 500 with the pipe shows `pipe[226]`.
uint8 Scene8230::rutgerFrame(bool pipe, uint index) {
	if (pipe)
		return kRutgerFrames.pipe[MIN(index, kPipePositions - 1)];
	return kRutgerFrames.plain[MIN(index, kRutgerPositions - 1)];
}

void Scene8230::buildRutgerPuff(Common::Array<uint8> &frames, Common::Array<uint8> &overlay) {
	frames.clear();
	overlay.clear();
	// Indexes 59-195 give 137 steps, and index 165 is repeated 39 times, so the list has 136 + 39
	// = 175 steps. Index 165 first appears at step 165 - 59 = 106, where the hook plays effect 35
	// and the smoke starts. Steps 106-143 of the smoke fall inside the hold.
	for (uint k = 59; k <= 195; ++k) {
		const uint times = k == 165 ? 39 : 1;
		for (uint t = 0; t < times; ++t) {
			frames.push_back(rutgerFrame(true, k));
			// Indexes 121-150 show overlay frames 1-30 of chunk 10, which has 31 frames. Index 121
			// is step 62, where the hook plays effect 34.
			overlay.push_back((uint8)(k >= 121 && k <= 150 ? k - 120 : 0));
		}
	}
}

void Scene8230::buildVirerPuff(Common::Array<uint8> &frames, Common::Array<uint8> &overlay) {
	frames.clear();
	overlay.clear();
	for (uint i = 0; i < 80; ++i) {
		// i 0-6 give 34, i 7-18 count down from 33 to 22, and i 19-79 give 36-96. i = 64 (frame
		// 81) gets a count of 39. With one entry for each earlier i, step 64 begins that hold,
		// which is where the hook plays effect 35 and the smoke starts.
		const uint8 frame = (uint8)(i <= 6 ? 34 : i <= 18 ? 40 - i : i + 17);
		appendFrameRange(frames, frame, frame, i == 64 ? 39 : 1);
	}
	// Only the first 28 steps get an overlay, since 199 + 27 = 226 is the pipe table's last index.
	// Those steps show Rutger's pipe indexes 199-226; later steps show 0.
	for (uint n = 0; n < frames.size(); ++n)
		overlay.push_back(199 + n < kPipePositions ? rutgerFrame(true, 199 + n) : 0);
}

bool Scene8230::loadCustomResources() {
	if (!loadForeground(0, 4, false) || !_ambientAnimation.load(_archive, 5, 36) ||
	    !_rutgerAnimation.load(_archive, 6, 101))
		return false;
	// The pipe, the hero's puff and both smokes are needed only on the pipe visit.
	if (loadedRoom != 8231)
		return true;
	return _pipeAnimation.load(_archive, kPipeChunk, kPipeFrames) &&
	       _virerAnimation.load(_archive, kVirerChunk, kVirerFrames) && _rutgerSmoke.load(_archive, 11, 39) &&
	       _virerSmoke.load(_archive, 12, 39);
}

void Scene8230::resumeAmbientAudio(bool restart) {
	// Music 19 restarts only when asked to or when it has stopped, so it carries on across rooms
	// that play it too.
	_audio.stopEffect(2);
	if (restart || !_audio.musicPlaying())
		_audio.playMusic(19, true, false);
}

// --- Rutger ----------------------------------------------------------------------------------

void Scene8230::moveRutger(uint first, uint last, uint rest) {
	// The bound follows `_pipe` at call time, so `_pipe` must be set before moving over pipe
	// indexes above 172.
	assert(first <= last && last < (uint)(_pipe ? kPipePositions : kRutgerPositions));
	_rutgerFrame = first;
	_rutgerLastFrame = last;
	_rutgerRestFrame = rest;
	_rutgerClock = _now;
	_rutgerMoving = true;
}

void Scene8230::advanceCustomGameplayLoop(uint32) {
	// The loop catches up on long gaps. For example, 250 ms after the clock it takes 3 steps and
	// carries 10 ms. On reaching `last`, Rutger snaps to `rest`, which may lie outside the run:
	// the entry move 0-33 ends on 40.
	while (_rutgerMoving && _now - _rutgerClock >= kStepTime) {
		_rutgerClock += kStepTime;
		if (_rutgerFrame >= _rutgerLastFrame) {
			_rutgerMoving = false;
			_rutgerFrame = _rutgerRestFrame;
			break;
		}
		++_rutgerFrame;
	}
}

void Scene8230::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	drawAmbientAnimations(view, &_ambientAnimation, 1);
	// The 411 animation draws Rutger with his pipe itself, so he is left out while it is shown.
	if (!(roomAnimationShown() && _animationAction == 411)) {
		uint index = _rutgerFrame;
		// While Rutger is idle and a line plays, the speech frame moves the rest index by 0-5. For
		// example, rest 40 in the plain table shows 33, and 41-45 show 34-38.
		if (!_rutgerMoving && lineSpeaker() > 0)
			index += speechFrame() % 6;
		const DashwickAnimation &rutger = _pipe ? _pipeAnimation : _rutgerAnimation;
		rutger.draw(view, rutgerFrame(_pipe, index), _cameraX, -_cameraY);
	}
	// `shouldDrawActor` is false once the hero is posed, so this picture stands in for him, with
	// mouth frames while the hero (speaker 0) talks.
	if (_virerPosed)
		_virerAnimation.draw(view, kVirerPoseFrame + (lineSpeaker() == 0 ? speechFrame() : 0), _cameraX, -_cameraY);
}

void Scene8230::drawCustomForegroundComposite(Graphics::ManagedSurface &view) {
	// Foreground layer 0 covers the room only while the hero's y is below 521.
	if (_position.y < 521)
		drawForeground(view, 0);
}

void Scene8230::drawHeroInPuff() {
	DashwickActor::RenderParams params;
	for (uint r = 1; r < ARRAYSIZE(params.depthThresholds); ++r)
		params.depthThresholds[r] = kBehindEverything;
	params.position = _position;
	params.camera = Common::Point((int16)_cameraX, (int16)_cameraY);
	params.roomWidth = _record->width;
	params.height = actorHeight();
	params.antialias = _antialias;
	// The light index is clamped to 4, the last of the five lights this reads.
	const DashwickLight &tint = _record->lights[MIN<uint>(findDashwickLight(_position, _record->width, _mask, _table), 4)];
	params.tint[0] = tint.red;
	params.tint[1] = tint.green;
	params.tint[2] = tint.blue;
	_actor.draw(_screen, params, _mask, _table);
}

bool Scene8230::drawCustomComposite(Graphics::ManagedSurface &view) {
	// This returns false outside the two puffs, so the usual drawing applies. During them, this
	// method composes the whole picture.
	if (!roomAnimationShown() || (_animationAction != 413 && _animationAction != 415) || _animationFrames.empty())
		return false;
	const uint32 step = _animationIndex;
	const uint32 last = _animationFrames.size() - 1;
	// Steps past the end of the list keep showing its last entry. The overlay list is clamped on
	// its own length, and an empty overlay gives frame 0.
	const uint8 frame = _animationFrames[MIN(step, last)];
	const uint8 overlay = _overlayFrames.empty() ? 0 : _overlayFrames[MIN<uint32>(step, _overlayFrames.size() - 1)];
	// In Rutger's puff, the pipe frame goes under the chunk 10 overlay, then the smoke, then the
	// hero. In the hero's puff, the order is Rutger's pipe overlay first and the hero's frame on
	// top.
	if (_animationAction == 413) {
		_roomAnimation.draw(view, frame, _cameraX, -_cameraY);
		_overlayAnimation.draw(view, overlay, _cameraX, -_cameraY);
		_rutgerSmoke.draw(view, smokeFrame(step, 106, 143), _cameraX, -_cameraY);
		drawHeroInPuff();
	} else {
		_overlayAnimation.draw(view, overlay, _cameraX, -_cameraY);
		_roomAnimation.draw(view, frame, _cameraX, -_cameraY);
		_virerSmoke.draw(view, smokeFrame(step, 64, 101), _cameraX, -_cameraY);
	}
	drawAmbientAnimations(view, &_ambientAnimation, 1);
	drawCustomForegroundComposite(view);
	return true;
}

void Scene8230::handleAnimationFrameHook() {
	const uint32 step = _animationIndex;
	switch (_animationAction) {
	case 413:
		if (step == 62)
			_audio.playEffect(34, 90, 0, false);
		else if (step == 106)
			_audio.playEffect(35, 75, 0, false);
		break;
	case 415:
		if (step == 64)
			_audio.playEffect(35, 75, 0, false);
		break;
	case 423:
		// Step 17 is the first step of the sowing's held frame. A failed patch 13 is fatal.
		if (step == 17) {
			_audio.playEffect(36, 100, 0, false);
			if (!applyPatch(13))
				error("Cannot draw Dashwick yawaskel seeds");
		}
		break;
	default:
		break;
	}
}

// --- The scenes ------------------------------------------------------------------------------

void Scene8230::runCustomEntrySequence() {
	// Every visit starts at the doorway with Rutger playing 0-33 and resting on 40. The room
	// number entered then picks the scene: pipe (item 9), seeds (item 10), or the greeting, which
	// first clears the last-topic flag.
	_position = kDoorway;
	_walk.reset(_position, 0);
	_facing = 7;
	walkTo(kBeforeRutger, 7);
	moveRutger(0, 33, 40);
	switch (loadedRoom) {
	case 8231:
		_inventory.remove(9);
		deferAction(410);
		break;
	case 8232:
		_inventory.remove(10);
		deferAction(420);
		break;
	default:
		_story.finale[kRutgerFinalTopic] = 0;
		deferAction(400);
		break;
	}
}

void Scene8230::sayInTurn(bool heroFirst, std::initializer_list<std::pair<uint16, uint8>> cues) {
	uint8 speaker = heroFirst ? 0 : 1;
	for (const auto &cue : cues) {
		say(cue.first, cue.second, false, speaker);
		// Speakers alternate by position whatever the text number. For example, action 410's four
		// cues go hero, Rutger, hero, Rutger.
		speaker ^= 1;
	}
}

void Scene8230::startRutgerPuff() {
	Common::Array<uint8> frames, overlay;
	buildRutgerPuff(frames, overlay);
	beginRoomAnimation(413, kPipeChunk, kPipeFrames, frames.data(), frames.size(), false, kStepTime);
	setRoomAnimationOverlay(10, 31, overlay.data(), overlay.size());
}

void Scene8230::startVirerPuff() {
	Common::Array<uint8> frames, overlay;
	buildVirerPuff(frames, overlay);
	beginRoomAnimation(415, kVirerChunk, kVirerFrames, frames.data(), frames.size(), true, kStepTime);
	setRoomAnimationOverlay(kPipeChunk, kPipeFrames, overlay.data(), overlay.size());
}

namespace {

// Navigation: 0 end, 1 a level deeper, 2 a level up, 3 stay.
const DashwickTopicRow kRutgerTopics[] = {
    {0, 0, {1, 0, 3, 6, 6, 1, 255, 0}},    {0, 1, {1, 0, 3, 7, 7, 1, 255, 0}},
    {0, 2, {0, 0, 1, 8, 8, 10, 255, 0}},   {0, 3, {0, 1, 1, 9, 9, 1, 255, 0}},
    {0, 4, {0, 2, 1, 10, 10, 11, 255, 0}}, {0, 5, {1, 0, 3, 11, 11, 1, 255, 0}},
    {0, 6, {0, 0, 3, 12, 12, 1, 255, 0}},  {0, 7, {1, 0, 0, 13, 13, 0, 0, 0}},
    {10, 0, {1, 0, 2, 14, 14, 2, 255, 0}}, {11, 0, {1, 0, 2, 17, 17, 1, 255, 0}},
    {12, 0, {1, 0, 0, 18, 18, 3, 255, 0}},
};

// Other event values only clear the last-topic flag in `handleCustomDialogueChoice`.
enum RutgerEvent : uint8 { kPipeStory = 2, kLastTopic = 3, kPipeHinted = 10, kSecondHinted = 11 };

} // namespace

void Scene8230::greet() {
	uint8 *story = _story.finale;
	if (!story[kRutgerMet]) {
		sayInTurn(true, {{kHeroTalk, 0}, {kRutgerTalk, 0}, {kHeroTalk, 1}, {kRutgerTalk, 1}, {kHeroTalk, 2},
		                 {kRutgerTalk, 2}});
		story[kRutgerMet] = 1;
	} else if (story[kRutgerGreeting] == 2) {
		story[kRutgerGreeting] = 3;
		sayInTurn(true, {{kHeroTalk, 3}, {kRutgerTalk, 4}, {kHeroTalk, 5}, {kRutgerTalk, 5}});
	} else {
		sayInTurn(true, {{kHeroTalk, 3}, {kRutgerTalk, 3}});
	}
	startConversation(1);
	setDialogueTopics(*this, kRutgerTopics);
	// Seance stage 1 offers topic 2 until the pipe hint is given, and topic 3 after it. Stage 2
	// offers topic 4 until the second hint. Stages above 2 offer topic 6 until the Saturn hint.
	// Stage 0 offers none of them.
	const uint8 seance = story[kSeanceStage];
	dialogueTopic(0, 2).available = seance == 1 && !story[kRutgerPipeHint];
	dialogueTopic(0, 3).available = seance == 1 && story[kRutgerPipeHint];
	dialogueTopic(0, 4).available = seance == 2 && !story[kRutgerSecondHint];
	dialogueTopic(0, 6).available = seance > 2 && !story[kSaturnHint];
}

void Scene8230::handleCustomDialogueChoice(uint8 event) {
	uint8 *story = _story.finale;
	// Cleared on every choice, so the flag stays set only when the last topic is the final choice.
	// The street reads it on entry 8242 to start the pods ending.
	story[kRutgerFinalTopic] = 0;
	switch (event) {
	case kPipeStory:
		sayInTurn(true, {{kHeroTalk, 15}, {kRutgerTalk, 15}, {kHeroTalk, 16}, {kRutgerTalk, 16}});
		break;
	case kLastTopic:
		story[kRutgerFinalTopic] = 1;
		sayInTurn(true, {{kHeroTalk, 19}, {kRutgerTalk, 19}, {kHeroTalk, 20}, {kRutgerTalk, 20}, {kHeroTalk, 21},
		                 {kRutgerTalk, 21}, {kHeroTalk, 22}, {kRutgerTalk, 22}});
		break;
	case kPipeHinted:
		story[kRutgerPipeHint] = 1;
		break;
	case kSecondHinted:
		story[kRutgerSecondHint] = 1;
		break;
	default:
		break;
	}
}

void Scene8230::finishCustomConversation() {
	walkTo(kDoorway, 3);
	// Rutger plays to 172, the plain table's last index, and rests there. Room 8242 places the
	// hero at the street door.
	moveRutger(140, 172, 172);
	leaveRoom(8242);
}

int Scene8230::dispatchCustomSceneAction(uint16 action) {
	switch (action) {
	case 400:
		greet();
		return 1;
	// The pipe.
	case 410:
		sayInTurn(true, {{kHeroTalk, 3}, {kRutgerTalk, 3}, {16, 2}, {16, 3}});
		deferAction(411);
		return 1;
	case 411: {
		// `_pipe` is set first so later draws and `moveRutger` use the 227-entry pipe table.
		_pipe = true;
		uint8 overlay[34];
		for (uint i = 0; i < ARRAYSIZE(overlay); ++i)
			overlay[i] = (uint8)(i + 1);
		// Pipe indexes 0-33 show pipe frames 0-33. The overlay plays frames 1-34 of the hero's
		// chunk beside them.
		beginRoomAnimation(411, kPipeChunk, kPipeFrames, kRutgerFrames.pipe, 34, true, kStepTime);
		setRoomAnimationOverlay(kVirerChunk, kVirerFrames, overlay, ARRAYSIZE(overlay));
		return 1;
	}
	case 1411:
		// Pipe indexes 34-39 show frames 34-39, and rest index 40 shows 39.
		moveRutger(34, 39, 40);
		deferAction(412);
		return 1;
	case 412:
		sayInTurn(false, {{16, 4}, {16, 5}, {16, 6}});
		deferAction(413);
		return 1;
	case 413:
		startRutgerPuff();
		return 1;
	case 1413:
		_rutgerFrame = 40;
		sayInTurn(false, {{16, 7}, {16, 8}, {16, 9}, {16, 10}, {16, 11}, {16, 12}});
		deferAction(415);
		return 1;
	case 415:
		startVirerPuff();
		return 1;
	case 1415:
		_virerPosed = true;
		// Back on the plain table, rest index 40 shows 33.
		_pipe = false;
		_rutgerFrame = 40;
		sayHero(16, 13);
		deferAction(416);
		return 1;
	case 416:
		leaveRoom(8102);
		return 1;
	// The seeds.
	case 420:
		sayInTurn(true, {{kHeroTalk, 3}, {kRutgerTalk, 3}, {17, 1}, {17, 2}, {17, 3}, {17, 4}, {17, 5}});
		deferAction(421);
		return 1;
	case 421:
		walkTo(kBesideTable, kNoFacing);
		deferAction(422);
		return 1;
	case 422:
		moveRutger(60, 63, 63);
		walkTo(Common::Point(288, 517), 0);
		deferAction(423);
		return 1;
	case 423:
		// The sowing steps every 60 ms, not `kStepTime`.
		beginRoomAnimation(423, kSeedChunk, kSeedFrames, kSowing.frames, ARRAYSIZE(kSowing.frames), true, 60);
		return 1;
	case 1423:
		// Plain indexes 64-103 show 39-82, and the rest index 110 also shows 82.
		moveRutger(64, 103, 110);
		walkTo(kBesideTable, kNoFacing);
		deferAction(424);
		return 1;
	case 424:
		walkTo(kBeforeRutger, 7);
		deferAction(425);
		return 1;
	case 425:
		sayInTurn(false, {{17, 6}, {17, 7}, {17, 8}});
		deferAction(426);
		return 1;
	case 426:
		sayHero(17, 9);
		moveRutger(130, 137, 40);
		deferAction(427);
		return 1;
	case 427:
		// Greeting 1 marks the seeds as sown.
		_story.finale[kRutgerGreeting] = 1;
		leaveRoom(8182);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
