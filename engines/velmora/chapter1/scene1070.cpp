/*
 * Runs room 1070, where two characters on their own layers trade idle chatter and take turns
 * talking, and can be spoken to; it also holds three pickups and a travel unlock. Each gameplay
 * tick steps the back layer and chatter. While no primary speech line plays, the tick also runs
 * the turn-swap trigger and each character's state machine, all paced by timers set in
 * resetAnimationLayers. State 0 means a character is at rest. Before dialogue, the speech helpers
 * and settleCharacterAnimations push the states to set values while ambient triggers are
 * suspended. Room flags record progress and feed both dialogue availability and the hotspot and
 * patch rebuild.
 */
#include "chapter1/scene1070.h"

#include "rooms/blocking_sequence.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

// Used for both the chapter config and the ambient profile; the entry state for arrival from the
// west has the same value.
const uint16 kRoom = 1070;
const uint16 kFromWestState = 1070;

// Tables that map frame numbers to images, one per layer. The advance methods move only frame
// numbers, with hard-coded limits, so a table's length must change together with those limits.
const uint8 kBackLayerFrameMap[] = {0, 1, 2,  3, 2,  1, 0,  4,  5,  6,  5,  4,  0,  1,  2,  3,  2, 1,
                                    0, 7, 8,  9, 8,  7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 3};
const uint8 kRuraduvFrameMap[] = {10, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 10, 9,  8,  7,  6,  5,  4,  3,
                                  2,  1,  0,  10, 11, 12, 13, 14, 14, 15, 16, 17, 18, 10, 19, 20, 21, 22, 23, 22,
                                  21, 22, 23, 22, 21, 22, 23, 22, 21, 20, 19, 10, 24, 14, 13, 12, 11, 10, 10};
const uint8 kQuasimodoFrameMap[] = {0, 9, 10, 11, 12, 12, 13, 14, 15, 16, 12, 11, 10, 9, 0, 0,
                                    1, 2, 3,  4,  5,  6,  7,  8,  7,  6,  5,  4,  5,  6, 7, 8,
                                    7, 6, 5,  4,  5,  6,  7,  8,  7,  6,  5,  3,  2,  1, 0, 17};
static_assert(sizeof(kBackLayerFrameMap) == 35 && sizeof(kRuraduvFrameMap) == 59 &&
                  sizeof(kQuasimodoFrameMap) == 48,
              "one image per frame");
// These values follow the order in which the constructor appends the three layers.
enum Layer : uint32 { kBackLayer = 0, kRuraduv = 1, kQuasimodo = 2 };

const uint8 kScene1070BallChainFrames[] = {10, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1,
                                           0,  1,  2, 1, 0, 1, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const uint8 kScene1070TravelUnlockFrames[] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 12, 13,
                                              14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13,
                                              14, 15, 12, 16, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};
static_assert(sizeof(kScene1070BallChainFrames) == 38 && sizeof(kScene1070TravelUnlockFrames) == 48,
              "pickup and unlock steps");

const RoomDialogueRow kRuraduvDialogue[] = {
	{0, 2, 2, 1, 0, 1},    {1, 4, 4, 1, 1, 2},    {2, 5, 5, 3, 0, 4},     {3, 6, 6, 1, 1, 1},
	{4, 7, 7, 0, 0, 1},    {70, 3, 0xFF, 2, 0, 0}, {77, 8, 8, 3, 1, 1},    {78, 9, 9, 3, 1, 1},
	{79, 10, 10, 3, 1, 1}, {80, 11, 11, 3, 1, 3},  {81, 13, 13, 3, 1, 5},  {82, 12, 12, 2, 0, 0},
};
const uint16 kRuraduvLastTopic = 2;
const uint16 kRuraduvSecondTopic = 3;
const uint16 kRuraduvOnceTopic = 81;

const RoomDialogueRow kQuasimodoDialogue[] = {
	{0, 2, 2, 3, 0, 1},   {1, 3, 3, 1, 0, 1},   {2, 4, 4, 1, 1, 1},     {3, 5, 5, 0, 0, 1},
	{70, 6, 6, 2, 0, 0},  {77, 7, 7, 3, 1, 1},  {78, 8, 8, 1, 0, 1},    {79, 9, 9, 3, 1, 1},
	{80, 10, 10, 2, 0, 1}, {140, 11, 11, 1, 0, 0}, {210, 12, 12, 0, 0, 2},
};
const uint16 kQuasimodoGrateTopic = 78;

// Flags 89–91 are only read in this file, for the grate topic; flags 115–123 are read and written
// here.
const uint16 kFlagLeverLevel = 89;
const uint16 kFlagMechanism = 90;
const uint16 kFlagGrateDone = 91;
const uint16 kFlagWayToKitchen = 115;
const uint16 kFlagBallChainTaken = 116;
const uint16 kFlagRuraduvAway = 117;
const uint16 kFlagQuasimodoGreeted = 118;
const uint16 kFlagRuraduvGreeted = 119;
const uint16 kFlagRuraduvTopics = 120;
const uint16 kFlagRuraduvOnceTopic = 121;
const uint16 kFlagStandTaken = 122;
const uint16 kFlagMicrophoneTaken = 123;

const uint8 kRuraduvPlayerGroup = 96;
const uint8 kQuasimodoPlayerGroup = 98;
const uint8 kTravelDestination = 6;
const uint16 kSharedPickupAction = 21;
const uint32 kItemNameRowBytes = 41;

} // namespace

Scene1070::Scene1070(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	// Only the Ruraduv layer passes 28 instead of 0 as its last argument. 28 is the base of the
	// range that his state 5 talk loop picks from, and resetAnimationLayers starts him in state 5.
	appendSceneLayer(kSceneStratumBehindActor, 9, 20, kBackLayerFrameMap, sizeof(kBackLayerFrameMap), true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 11, 25, kRuraduvFrameMap, sizeof(kRuraduvFrameMap), true, 28);
	appendSceneLayer(kSceneStratumBehindActor, 10, 18, kQuasimodoFrameMap, sizeof(kQuasimodoFrameMap), true, 0);
}

Scene1070::~Scene1070() {}

uint8 Scene1070::frameOf(uint32 layer) const {
	const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	return state ? state->sprite.frame : 0;
}

void Scene1070::resetAnimationLayers() {
	_layerStack.resetActiveLayersToDefaults();
	// Tick lengths in milliseconds. advance() returns the number of whole ticks elapsed, and the
	// loops replay them one at a time, so a long frame catches up instead of skipping steps.
	_backLayerTimer.reset(60);
	_quasimodoIdleTimer.reset(125);
	_quasimodoTransitionTimer.reset(65);
	_quasimodoLongAnimationTimer.reset(50);
	_chatterTurnTimer.reset(250);
	_ruraduvIdleTimer.reset(125);
	_ruraduvTalkTimer.reset(65);
	_ruraduvMoveTimer.reset(75);
	if (SceneLayerStack::LayerState *back = _layerStack.activeLayer(kBackLayer)) {
		// If the ball chain is already taken, the back layer starts at 24, the first detour frame.
		// No return frame is stored, so the next tick wraps it to 0. Copying the image into
		// previousImage keeps the reset from counting as an image change.
		back->sprite.frame = roomFlag(*this, kFlagBallChainTaken) ? 24 : 0;
		back->sprite.previousImage = back->sprite.image();
		back->sprite.imageChanged = false;
	}
	// Starting states: Ruraduv in his talk loop (5), Quasimodo at rest (0), and chatter turn 1, so
	// Ruraduv's samples play first.
	_ruraduvState = 5;
	_backLayerReturnFrame = 0xFF;
	_quasimodoState = 0;
	_chatterTurn = 1;
	_lastQuasimodoChatterSample = 0xFF;
	_lastRuraduvChatterSample = 0xFF;
	_ambientTriggersSuspended = false;
}

void Scene1070::initializeCustomPreviewState() {
	roomFlag(*this, kFlagRuraduvAway) = 0;
	initializeDefaultPreviewState();
	resetAnimationLayers();
	// Entry state 1070 is the western arrival; any other state uses the eastern pose.
	if (currentRoomState(*this) == kFromWestState)
		setActiveActorPose(170, 435, 2, 0);
	else
		setActiveActorPose(362, 321, 4, 0);
}

void Scene1070::runCustomEntrySequence() {
	if (currentRoomState(*this) == kFromWestState)
		runEntryPath(100, 435, 2, 170, 435);
	else
		runEntryPath(479, 306, 4, 362, 321);
	if (roomInterrupted(*this))
		return;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene1070::advanceCustomGameplayLoop(uint32 elapsedMs) {
	advanceBackLayer(elapsedMs);
	advanceChatter();
	// While a primary speech line plays, the turn swap and both state machines are frozen, and the
	// speech-animation hooks set the character frames instead. The back layer and chatter keep
	// running.
	if (_speech.primaryTalking)
		return;
	advanceRuraduvAmbientTrigger(elapsedMs);
	advanceGhostLayer(elapsedMs);
	advanceRuraduvLayer(elapsedMs);
}

void Scene1070::advanceBackLayer(uint32 ms) {
	const bool ballChainTaken = roomFlag(*this, kFlagBallChainTaken) != 0;
	// The normal cycle runs 0–23 and then wraps to 0. Once the ball chain is taken, frame 3 or 15
	// may start a detour: the frame is stored, 24–34 play, and then the stored frame returns, e.g.
	// 15, 24, 25 … 34, 15, 16.
	for (uint32 steps = _backLayerTimer.advance(ms); steps > 0; steps--) {
		const uint8 f = frameOf(kBackLayer);
		uint8 next;
		if (_backLayerReturnFrame != 0xFF) {
			if (f < 34) {
				next = f + 1;
			} else {
				next = _backLayerReturnFrame;
				_backLayerReturnFrame = 0xFF;
			}
		} else if (ballChainTaken && (f == 3 || f == 15) && roomChance(*this, 5)) {
			_backLayerReturnFrame = f;
			next = 24;
		} else {
			next = f < 23 ? f + 1 : 0;
		}
		setFrame(kBackLayer, next);
	}
}

void Scene1070::advanceChatter() {
	// Turns 2 and 3 are hand-over waits set after a conversation; nothing plays until
	// advanceRuraduvAmbientTrigger turns them into 0 or 1.
	if (chatterChannel().isPlaying() || _chatterTurn > 1)
		return;
	if (_chatterTurn == 0 && (_ruraduvState == 1 || _ruraduvState == 2))
		return;
	// Turn 0 draws samples from 28 upward and turn 1 from 31 upward, each with its own last-offset
	// slot. The redraw loop means a speaker never repeats the same sample twice in a row.
	uint8 &last = _chatterTurn == 0 ? _lastQuasimodoChatterSample : _lastRuraduvChatterSample;
	uint8 offset;
	do
		offset = (uint8)roomRandom(*this, 2);
	while (offset == last);
	last = offset;
	chatterChannel().playSample((uint16)((_chatterTurn == 0 ? 28 : 31) + offset), 5, false);
}

void Scene1070::advanceRuraduvAmbientTrigger(uint32 ms) {
	if (_ambientTriggersSuspended)
		return;
	for (uint32 steps = _chatterTurnTimer.advance(ms); steps > 0; steps--) {
		// One decision per 250 ms tick. Turns 2 and 3 wait for the other character to be free,
		// then hand over the chatter; turns 0 and 1 may swap speakers.
		switch (_chatterTurn) {
		case 2:
			if (_ruraduvState == 0) {
				chatterChannel().stop();
				_chatterTurn = 1;
				_ruraduvState = 4;
				setFrame(kRuraduv, 23);
			}
			break;
		case 3:
			if (_quasimodoState != 4) {
				chatterChannel().stop();
				_chatterTurn = 0;
				_quasimodoState = 1;
				setFrame(kQuasimodo, 0);
			}
			break;
		default: {
			// A swap needs one character in his talk loop and the other at rest (Quasimodo 2 with
			// Ruraduv 0, or Quasimodo 0 with Ruraduv 5), and roomRandom must return 1. From turn
			// 0, Quasimodo winds down from frame 10 while Ruraduv winds up from 23. From turn 1,
			// Quasimodo winds up from 0 while Ruraduv winds down from 53.
			const bool oneTalks =
			    (_quasimodoState == 2 && _ruraduvState == 0) || (_quasimodoState == 0 && _ruraduvState == 5);
			if (roomRandom(*this, 19) != 1 || !oneTalks)
				break;
			chatterChannel().stop();
			if (_chatterTurn == 0) {
				_chatterTurn = 1;
				_quasimodoState = 3;
				setFrame(kQuasimodo, 10);
				_ruraduvState = 4;
				setFrame(kRuraduv, 23);
			} else {
				_chatterTurn = 0;
				_quasimodoState = 1;
				setFrame(kQuasimodo, 0);
				_ruraduvState = 6;
				setFrame(kRuraduv, 53);
			}
			break;
		}
		}
	}
}

void Scene1070::advanceGhostLayer(uint32 ms) {
	// Three timers drive Quasimodo. The 125 ms tick handles the talk loop (2) and rest (0). The 65
	// ms tick runs wind-up (1, frames 0→4, then state 2) and wind-down (3, up to 14, then state
	// 0). The 50 ms tick runs the long state 4 animation from 14 to 46.
	for (uint32 steps = _quasimodoIdleTimer.advance(ms); steps > 0; steps--) {
		const uint8 f = frameOf(kQuasimodo);
		if (_quasimodoState == 2) {
			uint8 next;
			// The frame is redrawn until it differs from the current one, so the talk loop changes
			// frame on every tick.
			do
				next = (uint8)(5 + roomRandom(*this, 4));
			while (next == f);
			setFrame(kQuasimodo, next);
		} else if (_quasimodoState == 0 && !_ambientTriggersSuspended) {
			// At rest, frame 47 lasts a single tick. Otherwise one roll may show frame 47, and a
			// second roll may start the long animation. Suspension blocks both.
			if (f == 47) {
				setFrame(kQuasimodo, 0);
			} else if (roomChance(*this, 15)) {
				setFrame(kQuasimodo, 47);
			} else if (roomChance(*this, 20)) {
				_quasimodoState = 4;
				setFrame(kQuasimodo, 14);
			}
		}
	}
	for (uint32 steps = _quasimodoTransitionTimer.advance(ms); steps > 0; steps--) {
		const uint8 f = frameOf(kQuasimodo);
		if (_quasimodoState == 1) {
			if (f < 4)
				setFrame(kQuasimodo, f + 1);
			else
				_quasimodoState = 2;
		} else if (_quasimodoState == 3) {
			if (f < 14) {
				setFrame(kQuasimodo, f + 1);
			} else {
				_quasimodoState = 0;
				setFrame(kQuasimodo, 0);
			}
		}
	}
	for (uint32 steps = _quasimodoLongAnimationTimer.advance(ms); steps > 0; steps--) {
		if (_quasimodoState != 4)
			continue;
		const uint8 f = frameOf(kQuasimodo);
		// The long animation hands back to state 0 but leaves the frame at 46; at rest it changes
		// only on a later roll.
		if (f < 46)
			setFrame(kQuasimodo, f + 1);
		else
			_quasimodoState = 0;
	}
}

void Scene1070::setRuraduvAway(bool away) {
	// The flag is written and the rebuild runs only when the value really changes, so repeated
	// calls with the same value cost nothing. While the flag is set, the rebuild maps hotspot item
	// 3 to 0.
	uint8 &flag = roomFlag(*this, kFlagRuraduvAway);
	if ((flag != 0) == away)
		return;
	flag = away ? 1 : 0;
	applySceneStateToHotspotsAndPatches(2);
}

void Scene1070::advanceRuraduvLayer(uint32 ms) {
	// Ruraduv's timers: 125 ms for the talk loop (5) and rest (0); 65 ms for leaving away state 2,
	// wind-up (4, 23→27) and wind-down (6, 53→57); 75 ms for walking out (1, 12→22), walking back
	// (3, 1→11) and state 7 (33→51).
	for (uint32 steps = _ruraduvIdleTimer.advance(ms); steps > 0; steps--) {
		const uint8 f = frameOf(kRuraduv);
		if (_ruraduvState == 5) {
			uint8 next;
			do
				next = (uint8)(28 + roomRandom(*this, 4));
			while (next == f);
			setFrame(kRuraduv, next);
		} else if (_ruraduvState == 0 && !_ambientTriggersSuspended) {
			// At rest, frame 52 lasts one tick. Otherwise a roll may show it, and a second roll
			// chooses between walking out (with Quasimodo winding down) and the state 7 animation.
			if (f == 52) {
				setFrame(kRuraduv, 0);
			} else if (roomChance(*this, 15)) {
				setFrame(kRuraduv, 52);
			} else if (roomChance(*this, 30)) {
				if (roomRandom(*this, 1) == 0) {
					_ruraduvState = 1;
					setFrame(kRuraduv, 12);
					_quasimodoState = 3;
					setFrame(kQuasimodo, 10);
				} else {
					_ruraduvState = 7;
					setFrame(kRuraduv, 33);
				}
			}
		}
	}
	for (uint32 steps = _ruraduvTalkTimer.advance(ms); steps > 0; steps--) {
		const uint8 f = frameOf(kRuraduv);
		if (_ruraduvState == 2) {
			// While Ruraduv is away, each 65 ms tick rolls for his return. Quasimodo takes the
			// chatter, and the away flag clears at once, so the hotspot returns before the walk
			// back ends.
			if (roomChance(*this, 100)) {
				chatterChannel().stop();
				_ruraduvState = 3;
				setFrame(kRuraduv, 1);
				_chatterTurn = 0;
				_quasimodoState = 1;
				setFrame(kQuasimodo, 0);
				setRuraduvAway(false);
			}
		} else if (_ruraduvState == 4) {
			if (f < 27)
				setFrame(kRuraduv, f + 1);
			else
				_ruraduvState = 5;
		} else if (_ruraduvState == 6) {
			if (f > 56) {
				_ruraduvState = 0;
				setFrame(kRuraduv, 0);
			} else {
				setFrame(kRuraduv, f + 1);
			}
		}
	}
	for (uint32 steps = _ruraduvMoveTimer.advance(ms); steps > 0; steps--) {
		const uint8 f = frameOf(kRuraduv);
		if (_ruraduvState == 1) {
			if (f < 22) {
				setFrame(kRuraduv, f + 1);
			} else {
				_ruraduvState = 2;
				setRuraduvAway(true);
			}
		} else if (_ruraduvState == 3) {
			if (f > 10) {
				_ruraduvState = 0;
				setFrame(kRuraduv, 0);
				setRuraduvAway(false);
			} else {
				setFrame(kRuraduv, f + 1);
			}
		} else if (_ruraduvState == 7) {
			if (f < 51)
				setFrame(kRuraduv, f + 1);
			else
				_ruraduvState = 0;
		}
	}
}

// Polls in 10 ms waits until the predicate holds, the room is interrupted, or waitSceneMillis
// returns true.
void Scene1070::waitForCharacters(const std::function<bool()> &done) {
	while (!done() && !roomInterrupted(*this))
		if (waitSceneMillis(10, true))
			break;
}

void Scene1070::settleCharacterAnimations() {
	// Brings both characters to state 0 before a conversation by turning looping states into their
	// exits: Quasimodo's talk loop into wind-down from 9, Ruraduv's away state into the walk back,
	// and his talk loop into wind-down from 52. Other states are left to finish on their own, and
	// suspension stops any new rolls or swaps meanwhile.
	_ambientTriggersSuspended = true;
	while ((_quasimodoState != 0 || _ruraduvState != 0) && !roomInterrupted(*this)) {
		if (_quasimodoState == 2) {
			_quasimodoState = 3;
			setFrame(kQuasimodo, 9);
		}
		if (_ruraduvState == 2) {
			_ruraduvState = 3;
			setFrame(kRuraduv, 1);
			setRuraduvAway(false);
		}
		if (_ruraduvState == 5) {
			_ruraduvState = 6;
			setFrame(kRuraduv, 52);
		}
		if (waitSceneMillis(10, true))
			break;
	}
	_ambientTriggersSuspended = false;
}

void Scene1070::beginRuraduvPrimarySpeechLine(uint8 variant) {
	// Winds Ruraduv up to state 5 before starting the line with animation group 1, whose base
	// frame 28 is the start of that loop, then winds him down to rest. An interruption skips the
	// line and the wind-down, but suspension is always lifted.
	_ambientTriggersSuspended = true;
	_ruraduvState = 4;
	setFrame(kRuraduv, 23);
	waitForCharacters([this]() { return _ruraduvState == 5; });
	if (!roomInterrupted(*this)) {
		beginPrimarySpeechLineWithAnimationGroup(97, variant, 241, 184, 63, 13, 13, 1);
		_ruraduvState = 6;
		setFrame(kRuraduv, 53);
		waitForCharacters([this]() { return _ruraduvState == 0; });
	}
	_ambientTriggersSuspended = false;
}

void Scene1070::beginQuasimodoPrimarySpeechLine(uint8 variant) {
	// Same pattern for Quasimodo: wind-up to the state 2 loop, then a line with group 2, whose
	// base frame 5 starts that loop, then wind-down from 9.
	_ambientTriggersSuspended = true;
	_quasimodoState = 1;
	setFrame(kQuasimodo, 0);
	waitForCharacters([this]() { return _quasimodoState == 2; });
	if (!roomInterrupted(*this)) {
		beginPrimarySpeechLineWithAnimationGroup(99, variant, 169, 200, 32, 63, 0, 2);
		_quasimodoState = 3;
		setFrame(kQuasimodo, 9);
		waitForCharacters([this]() { return _quasimodoState == 0; });
	}
	_ambientTriggersSuspended = false;
}

uint8 Scene1070::primarySpeechAnimationBaseFrame(uint8 group) const {
	return group == 1 ? 28 : group == 2 ? 5 : 0;
}

void Scene1070::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (group == 1)
		setFrame(kRuraduv, frame);
	else if (group == 2)
		setFrame(kQuasimodo, frame);
}

void Scene1070::drawForegroundBlocks(int x, int y) {
	Graphics::ManagedSurface &target = _surfaces.sceneFramebuffer;
	// The point picks the overlays: list 5 when y < 312, list 6 when x > 394, list 8 when y < 306,
	// and list 7 only when x > 398 and y < 307. E.g. (400, 300) draws all four, while (380, 310)
	// draws only list 5.
	if (y < 312)
		drawArenaBlockList(*this, 5, target);
	if (x > 394)
		drawArenaBlockList(*this, 6, target);
	if (y < 306)
		drawArenaBlockList(*this, 8, target);
	if (x > 398 && y < 307)
		drawArenaBlockList(*this, 7, target);
	if (roomFlag(*this, kFlagMicrophoneTaken))
		drawArenaBlockList(*this, 15, target);
}

bool Scene1070::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Even if the rebuild cannot begin, the call still reports the code as handled.
	if (!beginRoomStateRebuild(*this))
		return true;
	const bool way = roomFlag(*this, kFlagWayToKitchen) != 0;
	const bool ballChain = roomFlag(*this, kFlagBallChainTaken) != 0;
	const bool away = roomFlag(*this, kFlagRuraduvAway) != 0;
	const bool stand = roomFlag(*this, kFlagStandTaken) != 0;
	const bool microphone = roomFlag(*this, kFlagMicrophoneTaken) != 0;
	// The kitchen way turns item 9 into 2; the ball chain, Ruraduv's absence and the microphone
	// map items 10, 3 and 4 to 0; the stand turns item 5 into 8. Item 9 is checked first.
	remapRoomHotspotItems(*this, [=](uint8 item) -> uint8 {
		if (way && item == 9)
			return 2;
		if ((ballChain && item == 10) || (away && item == 3) || (microphone && item == 4))
			return 0;
		if (stand && item == 5)
			return 8;
		return item;
	});
	Graphics::ManagedSurface &base = _surfaces.baseFramebuffer;
	Common::Array<byte> names = _textStore.stageSmallRows();
	if (way) {
		drawArenaBlockList(*this, 13, base);
		// Copies name row 12 over row 2 (41 bytes, from offset 492 to 82). Row 12 ends at byte
		// 533, so a size above 532 is exactly what the copy needs.
		if (names.size() > 532)
			memcpy(&names[2 * kItemNameRowBytes], &names[12 * kItemNameRowBytes], kItemNameRowBytes);
	}
	if (stand)
		drawArenaBlockList(*this, 17, base);
	if (microphone)
		drawArenaBlockList(*this, 15, base);
	finishRoomStateRebuild(*this, names);
	// Set after finishRoomStateRebuild. Action 2 targets (479, 306), the point the eastern entry
	// path starts from.
	if (way) {
		_hotspotTable.setActionTarget(2, ScenePoint(479, 306), ScenePoint(479, 306));
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(17, 3);
	}
	return true;
}

void Scene1070::handleMicrophonePickup() {
	uint8 &taken = roomFlag(*this, kFlagMicrophoneTaken);
	// The flag is written before the overlay runs. Item 35 and the shared pickup action are each
	// given only if the sequence can still finalize at that step.
	if (taken || hasInventoryItem(35))
		return;
	BlockingSequence sequence(*this);
	if (sequence.canFinalize())
		taken = 1;
	ActionOverlaySpec spec(14, 12, nullptr, 0, 75);
	spec.repeatedFrame = 0;
	spec.frameEvents.push_back(sceneStateFrameEvent(5, 7));
	sequence.actorReplacement(spec);
	if (sequence.canFinalize())
		addInventoryItem(35);
	sequence.sound(1, 100);
	if (sequence.canFinalize())
		dispatchGenericSceneAction(kSharedPickupAction);
}

void Scene1070::handleMicStandPickup() {
	uint8 &taken = roomFlag(*this, kFlagStandTaken);
	if (taken || hasInventoryItem(36))
		return;
	BlockingSequence sequence(*this);
	if (sequence.canFinalize())
		taken = 1;
	ActionOverlaySpec spec(18, 13, nullptr, 0, 75);
	spec.startsWithLastFrame = true;
	spec.frameEvents.push_back(sceneStateFrameEvent(6, 6));
	sequence.actorReplacement(spec);
	if (sequence.canFinalize())
		addInventoryItem(36);
	sequence.sound(1, 100);
	if (sequence.canFinalize())
		dispatchGenericSceneAction(kSharedPickupAction);
}

void Scene1070::handleBallChainPickup() {
	// Unlike the other two pickups, this one dispatches action 21 before the animation and sets
	// the flag only after it finishes. If the sequence cannot finalize, the chain stays untaken
	// and can be tried again.
	if (roomFlag(*this, kFlagBallChainTaken) || hasInventoryItem(30))
		return;
	dispatchGenericSceneAction(kSharedPickupAction);
	BlockingSequence sequence(*this);
	sequence.loopingSound(34, 15)
	    .actorReplacement(12, 11, kScene1070BallChainFrames, sizeof(kScene1070BallChainFrames), 75)
	    .stopSound();
	if (!sequence.canFinalize())
		return;
	roomFlag(*this, kFlagBallChainTaken) = 1;
	addInventoryItem(30);
	sequence.sound(1, 100).framebufferPatch(1).secondarySpeech(15, 0);
}

void Scene1070::initializeRuraduvDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kRuraduvDialogue, ARRAYSIZE(kRuraduvDialogue));
	// Flag 120 counts 0→1→2→3 through runRuraduvEffect. Record 3 opens from 1 upward, record 2
	// only at exactly 2, and record 81 stays open until effect 5 sets flag 121.
	const GameplayState &state = _engine->gameplayState();
	records[kRuraduvLastTopic].isAvailable = state.sceneFlags[kFlagRuraduvTopics] == 2;
	records[kRuraduvSecondTopic].isAvailable = state.sceneFlags[kFlagRuraduvTopics] != 0;
	records[kRuraduvOnceTopic].isAvailable = state.sceneFlags[kFlagRuraduvOnceTopic] == 0;
}

void Scene1070::initializeQuasimodoDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kQuasimodoDialogue, ARRAYSIZE(kQuasimodoDialogue));
	const GameplayState &state = _engine->gameplayState();
	records[kQuasimodoGrateTopic].isAvailable = state.sceneFlags[kFlagLeverLevel] == 2 &&
	                                            state.sceneFlags[kFlagMechanism] == 1 &&
	                                            state.sceneFlags[kFlagGrateDone] == 0;
}

void Scene1070::runRuraduvEffect(uint8 effect, Common::Array<DialogueChoiceRecord> &records, uint32 index) {
	uint8 &topics = roomFlag(*this, kFlagRuraduvTopics);
	if (effect != 0 && index < records.size())
		records[index].isAvailable = 0;
	switch (effect) {
	// Effects 2 and 3 advance the counter only from the value they expect, so choosing them again
	// does nothing.
	case 2:
		if (topics == 0) {
			topics = 1;
			records[kRuraduvSecondTopic].isAvailable = 1;
		}
		break;
	case 3:
		if (topics == 1) {
			topics = 2;
			records[kRuraduvLastTopic].isAvailable = 1;
		}
		break;
	case 4: {
		// The counter becomes 3 before the slot check, so this runs once. If destination 6 is
		// already in any slot, it returns with no line or animation; otherwise the unlock needs
		// the animation to finish.
		if (topics != 2)
			break;
		topics = 3;
		const uint8 *slots = _engine->gameplayState().travelDestinationSlots();
		for (uint8 slot = 0; slot < kTravelDestinationSlotCount; slot++)
			if (slots[slot] == kTravelDestination)
				return;
		beginStaticSecondarySpeechLine(219, 0);
		BlockingSequence sequence(*this);
		sequence.actorReplacement(16, 17, kScene1070TravelUnlockFrames, sizeof(kScene1070TravelUnlockFrames), 75);
		if (sequence.canFinalize())
			unlockTravelDestination(kTravelDestination);
		break;
	}
	case 5:
		roomFlag(*this, kFlagRuraduvOnceTopic) = 1;
		break;
	default:
		break;
	}
}

void Scene1070::runRuraduvConversation() {
	Common::Array<DialogueChoiceRecord> records;
	initializeRuraduvDialogueRecords(records);
	// The greeted flag doubles as the greeting variant (0 the first time, 1 after that) and is set
	// only if the greeting was not interrupted.
	const uint8 greeting = roomFlag(*this, kFlagRuraduvGreeted);
	beginSecondarySpeechLine(kRuraduvPlayerGroup, greeting);
	settleCharacterAnimations();
	beginRuraduvPrimarySpeechLine(greeting);
	if (!roomInterrupted(*this)) {
		roomFlag(*this, kFlagRuraduvGreeted) = 1;
		RoomConversationHooks hooks;
		hooks.playerSays = [this](uint8 line) { beginSecondarySpeechLine(kRuraduvPlayerGroup, line); };
		hooks.otherSays = [this](uint8 reply, uint8) { beginRuraduvPrimarySpeechLine(reply); };
		// The effect takes its record out itself, before it may open others.
		hooks.runEffect = [this, &records](uint8 effect, uint32 index) {
			runRuraduvEffect(effect, records, index);
			return false;
		};
		hooks.goodbye = [this]() {
			beginSecondarySpeechLine(kRuraduvPlayerGroup, 7);
			beginRuraduvPrimarySpeechLine(7);
		};
		runRoomConversation(*this, kRuraduvPlayerGroup, records, hooks);
	}
	// Turn 3 keeps chatter silent until Quasimodo is out of state 4, and then he takes the turn.
	chatterChannel().stop();
	_chatterTurn = 3;
}

void Scene1070::runQuasimodoConversation() {
	Common::Array<DialogueChoiceRecord> records;
	initializeQuasimodoDialogueRecords(records);
	const uint8 greeting = roomFlag(*this, kFlagQuasimodoGreeted);
	beginSecondarySpeechLine(kQuasimodoPlayerGroup, greeting);
	settleCharacterAnimations();
	beginQuasimodoPrimarySpeechLine(greeting);
	if (!roomInterrupted(*this)) {
		roomFlag(*this, kFlagQuasimodoGreeted) = 1;
		RoomConversationHooks hooks;
		hooks.playerSays = [this](uint8 line) { beginSecondarySpeechLine(kQuasimodoPlayerGroup, line); };
		hooks.otherSays = [this](uint8 reply, uint8) { beginQuasimodoPrimarySpeechLine(reply); };
		// Effect 2 moves to room state 1021. Only effect 1 returns true, while Ruraduv's hook
		// always returns false.
		hooks.runEffect = [this](uint8 effect, uint32) {
			if (effect == 2)
				setRoomState(*this, 1021);
			return effect == 1;
		};
		hooks.goodbye = [this]() {
			beginSecondarySpeechLine(kQuasimodoPlayerGroup, 5);
			beginQuasimodoPrimarySpeechLine(5);
		};
		runRoomConversation(*this, kQuasimodoPlayerGroup, records, hooks);
	}
	chatterChannel().stop();
	// Turn 2 hands the chatter to Ruraduv once he is back at rest.
	_chatterTurn = 2;
}

bool Scene1070::dispatchCustomSceneAction(uint16 actionId) {
	if (actionId >= 312 && actionId <= 320) {
		beginSecondarySpeechLine(actionId - 306, 0);
		return true;
	}
	switch (actionId) {
	case 301:
		setRoomState(*this, 1061);
		return true;
	case 302:
		if (roomFlag(*this, kFlagWayToKitchen))
			setRoomState(*this, 1080);
		return true;
	case 303:
		beginSecondarySpeechLine(1, roomFlag(*this, kFlagWayToKitchen));
		return true;
	case 304:
		beginSecondarySpeechLine(2, 0);
		return true;
	case 305:
		runRuraduvConversation();
		return true;
	case 306:
		beginSecondarySpeechLine(3, 0);
		return true;
	case 307:
		handleMicrophonePickup();
		return true;
	case 308:
		beginSecondarySpeechLine(4, 0);
		return true;
	case 309:
		handleMicStandPickup();
		return true;
	case 310:
		beginSecondarySpeechLine(5, 0);
		return true;
	case 311:
		runQuasimodoConversation();
		return true;
	case 321:
		handleBallChainPickup();
		return true;
	default:
		return false;
	}
}

AmbientAudioProfile Scene1070::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
