/*
 * Runs a room with five scene layers behind the actor: a junior figure, an invisible man, a fly
 * doctor, a layer looped by a realtime animation track, and a small trigger. Each gameplay tick
 * steps them on separate timers: the junior's periodic gesture, the fly doctor's mode (0 idle, 1
 * drip, 2 held) with the invisible man's phases, and then the drip, idle or ticket loop on the fly
 * doctor layer. Conversations and cut-scenes set these modes and flags, then wait in
 * waitSceneMillis while the tick plays the frames. _stateMachineSuspended,
 * _juniorTransitionRunning, _juniorTalking and _ticketLoopActive keep the tick off layers a
 * sequence is driving. Flags 108 to 114 record the player's progress and feed the hotspot rebuild.
 */
#include "chapter1/scene1060.h"

#include "rooms/blocking_sequence.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 1060;
// Entering in this state starts at the left, walking from x 100 to 170 facing 2; any other state
// enters from x 763 to 652 facing 4.
const uint16 kFromWestState = 1060;

// 84 junior frames over 39 images. Gestures end at 10 or 76 depending on the rest frame, and 11 to
// 17 and 77 to 83 are the turn ranges that runJuniorPoseTransition walks for the untraded and
// traded poses.
const uint8 kJuniorFrameMap[] = {
	0,  1,  2,  3,  3,  3,  3,  4,  2,  1,  0,  0,  1,  2,  3,  5,  6,  7,  7,  8,  9,  10, 11, 7,  12, 13, 14, 15,
	16, 17, 32, 31, 30, 29, 12, 7,  38, 37, 20, 19, 18, 18, 19, 20, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 36,
	35, 34, 33, 25, 26, 27, 28, 36, 35, 34, 33, 25, 24, 23, 22, 21, 21, 21, 21, 20, 19, 18, 19, 20, 21, 37, 38, 7};
// Invisible man frames: 0 to 3 idle while absent, 4 to 9 appearing, 10 to 13 idle while shown, 14
// to 19 leaving, and 20 to 29 the pocket-paper hand-over.
const uint8 kInvisibleManFrameMap[] = {13, 14, 15, 16, 17, 18, 19, 20, 21, 0,  0,  1,  2,  3,  21,
                                       20, 19, 18, 17, 13, 4,  5,  6,  7,  8,  9,  10, 11, 12, 13};
// Fly doctor frames: 0 to 3 idle, 3 to 36 one drip, and the ticket loop cycles 8 to 32.
const uint8 kFlyDoctorFrameMap[] = {0,  1,  2,  3,  4,  5,  6,  7, 8,  9,  10, 11, 12, 13, 8, 9, 10, 11, 12,
                                    13, 8,  9,  10, 11, 12, 13, 8, 9, 10, 11, 12, 13, 7,  6, 5, 4,  0};
const uint8 kSmallTriggerFrameMap[] = {0, 0, 1, 2, 3, 4, 5, 6};
static_assert(sizeof(kJuniorFrameMap) == 84 && sizeof(kInvisibleManFrameMap) == 30 &&
                  sizeof(kFlyDoctorFrameMap) == 37,
              "one image per frame");
enum Layer : uint32 { kJunior = 0, kInvisibleMan = 1, kFlyDoctor = 2, kLoopLayer = 3, kSmallTrigger = 4 };

const uint8 kAction318Frames[] = {6, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7};
const uint8 kPocketPaperActorFrames[] = {13, 13, 13, 13, 13, 13, 13, 13, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
const uint8 kPocketPaperInvisibleManFrames[] = {20, 21, 22, 23, 24, 25, 26, 27, 27, 27, 27,
                                                27, 27, 28, 29, 29, 29, 29, 29, 29, 29, 29};
// Exchange tables: the junior's 150 ms turn, the actor's reach, and the take, with the junior's
// frame fed per step from kExchangeTakeJuniorFrames.
const uint8 kExchangeJuniorFrames[] = {11, 12, 13, 14, 15, 16, 23, 24, 25, 26, 27, 28};
const uint8 kExchangeReachFrames[] = {10, 9, 8, 7, 7, 7, 7, 8, 9, 10, 11, 0};
const uint8 kExchangeTakeFrames[] = {10, 9, 8, 7, 6, 5,  4,  3,  2,  1,  0,  1,  2,  3,  4,  5, 6,
                                     7,  8, 9, 10, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11};
const uint8 kExchangeTakeJuniorFrames[] = {29, 29, 30, 30, 31, 31, 32, 32, 33, 33, 34, 34,
                                           35, 35, 36, 36, 37, 37, 38, 38, 39, 39, 40};
static_assert(sizeof(kAction318Frames) == 34 && sizeof(kPocketPaperActorFrames) == 22 &&
                  sizeof(kPocketPaperInvisibleManFrames) == 22 && sizeof(kExchangeTakeFrames) == 33 &&
                  sizeof(kExchangeTakeJuniorFrames) == 23,
              "cut-scene steps");

const RoomDialogueRow kDrVadivDialogue[] = {
	{0, 2, 2, 3, 0, 1}, {1, 3, 3, 3, 0, 1}, {2, 4, 4, 3, 0, 1},  {3, 5, 5, 1, 0, 1},
	{4, 6, 6, 3, 0, 1}, {5, 7, 7, 0, 0, 0}, {70, 8, 8, 2, 0, 0},
};
const RoomDialogueRow kInvisibleManDialogue[] = {
	{0, 2, 2, 1, 0, 1},  {1, 3, 3, 3, 0, 1},  {2, 4, 4, 3, 0, 1}, {3, 5, 5, 0, 0, 1},
	{70, 6, 6, 3, 0, 2}, {71, 7, 7, 3, 0, 1}, {72, 8, 8, 2, 0, 0},
};
// Record id of the pocket-paper choice, hidden once kFlagPocketPaper is set.
const uint16 kPocketPaperRecord = 70;

const uint16 kFlagFirstVisitRemark = 108;
// 0 until the player looks at the ticket (action 312), 1 after that, and 2 once it is taken; 2
// also swaps the fly doctor layer to arena chunk 14.
const uint16 kFlagTicket = 109;
const uint16 kFlagDrVadivGreeted = 110;
const uint16 kFlagPocketPaper = 111;
const uint16 kFlagInvisibleManGreeted = 112;
const uint16 kFlagJuniorTraded = 113;
// 1 while a drip animation runs; it gates the ticket pickup and hotspot 7.
const uint16 kFlagDrip = 114;

const uint8 kDrVadivColour[3] = {63, 32, 0};
const uint8 kInvisibleManColour[3] = {0, 58, 40};
const uint8 kJuniorColour[3] = {51, 34, 57};
const uint32 kItemNameRowBytes = 41;

/** A frame 0..count-1 other than `current`: at most eight draws, then the next one. */
uint8 drawOtherFrame(PlayableScene &scene, uint8 current, uint8 count) {
	// A current value outside 0..count-1, such as 0xFF, is accepted by the first draw; the
	// fallback after eight misses still differs from current.
	for (int i = 0; i < 8; i++) {
		const uint8 f = (uint8)roomRandom(scene, count - 1);
		if (f != current)
			return f;
	}
	return (uint8)((current + 1) % count);
}

} // namespace

Scene1060::Scene1060(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 9, 39, kJuniorFrameMap, sizeof(kJuniorFrameMap), true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 5, 22, kInvisibleManFrameMap, sizeof(kInvisibleManFrameMap), true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 6, 14, kFlyDoctorFrameMap, sizeof(kFlyDoctorFrameMap), true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 8, 5, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 7, 7, kSmallTriggerFrameMap, sizeof(kSmallTriggerFrameMap), true, 0);
	// The loop layer gets a looping track over frames 0 to 4 at 75 ms. Its index is kept so
	// resetAnimationLayers can rewind it, and a negative index makes that rewind skip.
	if (_layerStack.size() >= 4 && _layerStack.activeLayer(kLoopLayer)) {
		setFrame(kLoopLayer, 0);
		RealtimeAnimationTracks::Track track;
		track.mode = RealtimeAnimationTracks::kLoop;
		track.layerIndex = kLoopLayer;
		track.frameMillis = 75;
		track.firstFrame = 0;
		track.lastFrame = 4;
		_loopTrackIndex = (int32)_animationTracks.appendTrack(track);
	}
}

Scene1060::~Scene1060() {}

uint8 Scene1060::frameOf(uint32 layer) const {
	const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	return state ? state->sprite.frame : 0;
}

void Scene1060::resetAnimationLayers() {
	// Periods in ms: junior 150, invisible man steps 75 and idles 150, fly doctor mode 250 and
	// idle 150, drip and ticket loop 50, trigger 60.
	_juniorIdleTimer.reset(150);
	_invisibleManStepTimer.reset(75);
	_invisibleManIdleTimer.reset(150);
	_flyDoctorModeTimer.reset(250);
	_flyDoctorIdleTimer.reset(150);
	_dripFrameTimer.reset(50);
	_smallTriggerTimer.reset(60);
	Common::Array<RealtimeAnimationTracks::Track> &tracks = _animationTracks.tracks();
	if (_loopTrackIndex >= 0 && (uint32)_loopTrackIndex < tracks.size()) {
		RealtimeAnimationTracks::Track &track = tracks[_loopTrackIndex];
		track.currentFrame = track.firstFrame;
		track.elapsedMillis = 0;
		track.ascending = true;
		// The current image is recorded as already shown, so the rewind does not count as an image
		// change.
		if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kLoopLayer)) {
			layer->sprite.frame = track.firstFrame;
			layer->sprite.previousImage = layer->sprite.image();
			layer->sprite.imageChanged = false;
		}
	}
	// Defaults are reset before the junior rest frame and the fly doctor chunk are set; otherwise
	// the reset would overwrite them.
	_layerStack.resetActiveLayersToDefaults();
	setFrame(kJunior, juniorRestFrame());
	if (_layerStack.size() > kFlyDoctor)
		_layerStack.layers()[kFlyDoctor].sprite.arenaChunk = roomFlag(*this, kFlagTicket) == 2 ? 14 : 6;
	_juniorGestureRunning = false;
	_juniorGestureCounter = 0;
	_flyDoctorMode = 0;
	_invisibleManPhase = 0;
	_invisibleManIdleFrame = 0;
	_flyDoctorIdleFrame = 0;
	// 0xFF matches no offset, so the first buzz of each mode may pick any sample.
	_lastIdleBuzzSample = 0xFF;
	_lastDripBuzzSample = 0xFF;
	_smallTriggerRunning = false;
	_ticketLoopActive = false;
	_stateMachineSuspended = false;
	_juniorTransitionRunning = false;
	_juniorTalking = false;
}

void Scene1060::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	if (currentRoomState(*this) == kFromWestState)
		setActiveActorPose(170, 435, 2, 0);
	else
		setActiveActorPose(652, 435, 4, 0);
}

void Scene1060::runCustomEntrySequence() {
	if (currentRoomState(*this) == kFromWestState) {
		runEntryPath(100, 435, 2, 170, 435);
		// The first-visit remark plays only on the west entry and is recorded only if
		// uninterrupted.
		if (!roomInterrupted(*this) && roomFlag(*this, kFlagFirstVisitRemark) == 0) {
			beginSecondarySpeechLine(0, 0);
			if (!roomInterrupted(*this))
				roomFlag(*this, kFlagFirstVisitRemark) = 1;
		}
	} else {
		runEntryPath(763, 435, 4, 652, 435);
	}
	if (roomInterrupted(*this))
		return;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene1060::prepareCustomGameplayLoop() {
	resetAnimationLayers();
	soundPlayer(0).playSampleLooping(21, 5);
}

void Scene1060::advanceCustomGameplayLoop(uint32 elapsedMs) {
	advanceSmallTrigger(elapsedMs);
	advanceLargeBackground(elapsedMs);
	// While a cut-scene sets _stateMachineSuspended, the buzz, the mode changes and the invisible
	// man's frames all stop.
	if (!_stateMachineSuspended)
		advanceFlyDoctorModeAndInvisibleMan(elapsedMs);
	// Animation group 1 drives the fly doctor layer, so its speech owns that layer; otherwise the
	// ticket loop takes priority over the drip and idle animations.
	if (groupTalking(1))
		return;
	if (_ticketLoopActive)
		advanceTicketPickupFrame(elapsedMs);
	else if (_flyDoctorMode != 0)
		advanceFlySlimeDrip(elapsedMs);
	else
		advanceFlyDoctorIdle(elapsedMs);
}

void Scene1060::advanceLargeBackground(uint32 ms) {
	// The junior's idle clock stops while it talks, turns or animates as group 3.
	if (_juniorTalking || _juniorTransitionRunning || groupTalking(3))
		return;
	for (uint32 steps = _juniorIdleTimer.advance(ms); steps > 0; steps--) {
		const uint8 rest = juniorRestFrame();
		if (!_juniorGestureRunning) {
			// Every 34th 150 ms step, that is every 5.1 s, starts a gesture from the rest frame
			// with sample 12.
			if (++_juniorGestureCounter >= 34) {
				_juniorGestureCounter = 0;
				_juniorGestureRunning = true;
				setFrame(kJunior, rest);
				playRoomSample(*this, 12, 60);
			}
			continue;
		}
		const uint8 last = rest == 0 ? 10 : 76;
		const uint8 f = frameOf(kJunior);
		if (f < last) {
			setFrame(kJunior, f + 1);
		} else {
			_juniorGestureRunning = false;
			setFrame(kJunior, rest);
		}
	}
}

void Scene1060::advanceFlyDoctorModeAndInvisibleMan(uint32 ms) {
	// When no buzz is playing in mode 0 or 1, a sample is chosen whose offset differs from the
	// last one for that mode: 25 plus the offset when idle, 22 plus the offset when dripping.
	if (!buzzChannel().isPlaying() && _flyDoctorMode < 2) {
		uint8 &last = _flyDoctorMode == 0 ? _lastIdleBuzzSample : _lastDripBuzzSample;
		uint8 offset;
		do
			offset = (uint8)roomRandom(*this, 2);
		while (offset == last);
		last = offset;
		buzzChannel().playSample((uint16)((_flyDoctorMode == 0 ? 25 : 22) + offset), 5, false);
	}
	if (groupTalking(2))
		return;
	// Mode changes use the 250 ms timer and are frozen while the ticket loop runs; mode 2 is never
	// left here.
	for (uint32 steps = _ticketLoopActive ? 0 : _flyDoctorModeTimer.advance(ms); steps > 0; steps--) {
		if (_flyDoctorMode == 0) {
			if (!roomChance(*this, 10))
				continue;
			_flyDoctorMode = 1;
			buzzChannel().stop();
			setFrame(kFlyDoctor, 0);
			if (roomChance(*this, 2)) {
				_invisibleManPhase = 1;
				setFrame(kInvisibleMan, 4);
			}
		} else if (_flyDoctorMode == 1 && _invisibleManPhase != 1 && roomFlag(*this, kFlagDrip) == 0 &&
		           roomChance(*this, 10)) {
			// Returning to idle waits until the invisible man is not appearing and no drip runs; a
			// shown invisible man then starts leaving from frame 14.
			_flyDoctorMode = 0;
			buzzChannel().stop();
			if (_invisibleManPhase == 2) {
				_invisibleManPhase = 3;
				setFrame(kInvisibleMan, 14);
			} else {
				setFrame(kInvisibleMan, 0);
			}
		}
	}
	for (uint32 steps = _invisibleManIdleTimer.advance(ms); steps > 0; steps--) {
		// Idle frames play only while he is absent or shown in mode 1, or shown in mode 2; shown
		// idles use frames 10 to 13 and absent idles 0 to 3.
		const bool idles = (_flyDoctorMode == 1 && (_invisibleManPhase == 0 || _invisibleManPhase == 2)) ||
		                   (_flyDoctorMode == 2 && _invisibleManPhase == 2);
		if (!idles)
			continue;
		_invisibleManIdleFrame = drawOtherFrame(*this, _invisibleManIdleFrame, 4);
		setFrame(kInvisibleMan, (uint8)((_invisibleManPhase == 2 ? 10 : 0) + _invisibleManIdleFrame));
	}
	for (uint32 steps = _invisibleManStepTimer.advance(ms); steps > 0; steps--) {
		const uint8 f = frameOf(kInvisibleMan);
		// Appearing steps 4 to 9, then settles at 10 with phase 2, six steps or 450 ms; leaving
		// steps 14 to 19, then returns to 0 with phase 0.
		if (_invisibleManPhase == 1) {
			if (f <= 8) {
				setFrame(kInvisibleMan, f + 1);
			} else {
				_invisibleManPhase = 2;
				setFrame(kInvisibleMan, 10);
				_invisibleManIdleFrame = 0;
			}
		} else if (_invisibleManPhase == 3) {
			if (f <= 18) {
				setFrame(kInvisibleMan, f + 1);
			} else {
				_invisibleManPhase = 0;
				setFrame(kInvisibleMan, 0);
			}
		}
	}
}

void Scene1060::advancePrimarySpeechAnimation(uint32 elapsedMs) {
	if (!_speech.primaryTalking)
		return;
	if (_speech.primaryGroup == 1 || _speech.primaryGroup == 2)
		advanceA06PrimaryDialogueSpeechFrame(elapsedMs);
	else
		advancePrimaryDialogueSpeechFrame(elapsedMs);
}

void Scene1060::advanceA06PrimaryDialogueSpeechFrame(uint32 ms) {
	_speech.primaryElapsedMs += ms;
	for (; _speech.primaryElapsedMs >= 75; _speech.primaryElapsedMs -= 75) {
		const uint8 group = _speech.primaryGroup;
		const uint8 base = group == 2 ? primarySpeechAnimationBaseFrame(2) : 0;
		const uint8 current = _speech.primaryFrame;
		// A current frame outside base..base+3 becomes 0xFF, so any draw is accepted. For example,
		// base 10 and current 12 give offset 2, so the next frame is 10, 11 or 13.
		const uint8 offset = current >= base && current <= base + 3 ? current - base : 0xFF;
		const uint8 frame = (uint8)(base + drawOtherFrame(*this, offset, 4));
		_speech.primaryFrame = frame;
		setPrimarySpeechAnimationFrame(group, frame);
	}
}

void Scene1060::restartSmallTrigger() {
	setFrame(kSmallTrigger, 0);
	_smallTriggerRunning = true;
}

void Scene1060::advanceFlyDoctorIdle(uint32 ms) {
	for (uint32 steps = _flyDoctorIdleTimer.advance(ms); steps > 0; steps--) {
		_flyDoctorIdleFrame = drawOtherFrame(*this, _flyDoctorIdleFrame, 4);
		setFrame(kFlyDoctor, _flyDoctorIdleFrame);
		// Landing on fly doctor frame 2 restarts the small trigger, both here and in speech
		// frames.
		if (_flyDoctorIdleFrame == 2)
			restartSmallTrigger();
	}
}

void Scene1060::advanceSmallTrigger(uint32 ms) {
	for (uint32 steps = _smallTriggerTimer.advance(ms); steps > 0; steps--) {
		if (!_smallTriggerRunning)
			continue;
		const uint8 f = frameOf(kSmallTrigger);
		// The trigger runs 0 to 7, seven steps of 60 ms, then stops until restarted.
		if (f <= 6)
			setFrame(kSmallTrigger, f + 1);
		else
			_smallTriggerRunning = false;
	}
}

void Scene1060::advanceFlySlimeDrip(uint32 ms) {
	// With the ticket taken no drip plays, and the layer is only pulled back into its idle range.
	if (roomFlag(*this, kFlagTicket) >= 2) {
		if (frameOf(kFlyDoctor) > 3)
			setFrame(kFlyDoctor, 0);
		return;
	}
	for (uint32 steps = _dripFrameTimer.advance(ms); steps > 0; steps--) {
		if (roomFlag(*this, kFlagDrip)) {
			const uint8 f = frameOf(kFlyDoctor);
			// A drip runs from 3 to 36 at 50 ms, 34 steps or 1.7 s. Starting and ending it each
			// rebuild the hotspots, since hotspot 7 exists only during a drip.
			if (f <= 35) {
				setFrame(kFlyDoctor, f + 1);
			} else {
				setFrame(kFlyDoctor, 0);
				roomFlag(*this, kFlagDrip) = 0;
				applySceneStateToHotspotsAndPatches(6);
			}
		} else if (roomChance(*this, 50)) {
			setFrame(kFlyDoctor, 3);
			roomFlag(*this, kFlagDrip) = 1;
			applySceneStateToHotspotsAndPatches(6);
		}
	}
}

void Scene1060::advanceTicketPickupFrame(uint32 ms) {
	for (uint32 steps = _dripFrameTimer.advance(ms); steps > 0; steps--) {
		const uint8 f = frameOf(kFlyDoctor);
		// Ticket loop: frames climb to 32, then restart at 8, sharing the drip timer.
		setFrame(kFlyDoctor, f < 32 ? f + 1 : 8);
	}
}

uint8 Scene1060::primarySpeechAnimationBaseFrame(uint8 group) const {
	// Group 2 follows the invisible man's shown or absent idle range; group 3 uses junior frames
	// from 18.
	if (group == 2)
		return _invisibleManPhase == 2 ? 10 : 0;
	return group == 3 ? 18 : 0;
}

void Scene1060::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (group == 2) {
		setFrame(kInvisibleMan, frame);
	} else if (group == 3) {
		setFrame(kJunior, frame);
	} else {
		setFrame(kFlyDoctor, frame);
		if (frame == 2)
			restartSmallTrigger();
	}
}

bool Scene1060::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	const uint8 ticket = roomFlag(*this, kFlagTicket);
	if (_layerStack.size() > kFlyDoctor)
		_layerStack.layers()[kFlyDoctor].sprite.arenaChunk = ticket == 2 ? 14 : 6;
	Common::Array<byte> names = _textStore.stageSmallRows();
	// Once the ticket has been looked at, row 10 replaces row 7; 451 bytes covers the end of row
	// 10 at 11 * 41.
	if (ticket == 1 && names.size() >= 451)
		memcpy(&names[7 * kItemNameRowBytes], &names[10 * kItemNameRowBytes], kItemNameRowBytes);
	const bool traded = roomFlag(*this, kFlagJuniorTraded) == 1;
	// Hotspot 7 becomes 4 except while a drip runs before the ticket is taken; after the trade,
	// hotspot 8 becomes 3.
	const bool ticketMerged = ticket == 2 || (ticket < 2 && roomFlag(*this, kFlagDrip) == 0);
	remapRoomHotspotItems(*this, [=](uint8 item) -> uint8 {
		if (item == 7 && ticketMerged)
			return 4;
		if (item == 8 && traded)
			return 3;
		return item;
	});
	finishRoomStateRebuild(*this, names);
	return true;
}

// --- Conversations and cut-scenes ------------------------------------------------------

bool Scene1060::waitForJuniorGesture() {
	// Waits in 10 ms slices for the tick to end the junior's gesture, and returns false on
	// interruption.
	while (_juniorGestureRunning) {
		if (roomInterrupted(*this) || waitSceneMillis(10, true))
			return false;
	}
	return true;
}

void Scene1060::runJuniorPoseTransition(bool forward) {
	const bool second = roomFlag(*this, kFlagJuniorTraded) == 1;
	// Untraded turns go forward 11 to 17 and back 17 to 12; traded turns go 77 to 83 and 83 to 78.
	// Each frame holds 150 ms, the last included, so seven forward frames take 1050 ms.
	const uint8 first = forward ? (second ? 77 : 11) : (second ? 83 : 17);
	const uint8 last = forward ? (second ? 83 : 17) : (second ? 78 : 12);
	const uint8 soundFrame = second ? 79 : 14;
	if (forward && !waitForJuniorGesture())
		return;
	// Blocks the junior's idle clock and cancels any pending gesture while the turn plays.
	_juniorTransitionRunning = true;
	_juniorGestureRunning = false;
	_juniorGestureCounter = 0;
	uint8 frame = first;
	while (!roomInterrupted(*this)) {
		setFrame(kJunior, frame);
		if (frame == soundFrame)
			playRoomSample(*this, 12, 100);
		if (waitSceneMillis(150, true) || frame == last)
			break;
		frame = frame < last ? frame + 1 : frame - 1;
	}
	// Only the backward turn restores the rest frame.
	if (!forward)
		setFrame(kJunior, juniorRestFrame());
	_juniorTransitionRunning = false;
}

void Scene1060::runJuniorConversation() {
	const uint8 *c = kJuniorColour;
	// Junior lines use text group 2, animated as group 3 on the junior layer.
	auto juniorSays = [&](uint8 variant) {
		beginPrimarySpeechLineWithAnimationGroup(2, variant, 292, 109, c[0], c[1], c[2], 3);
	};
	const bool second = roomFlag(*this, kFlagJuniorTraded) == 1;
	beginSecondarySpeechLine(1, 0);
	runJuniorPoseTransition(true);
	// Keeps the idle clock off the junior between the two turns.
	_juniorTalking = true;
	juniorSays(second ? 3 : 0);
	beginSecondarySpeechLine(1, 1);
	if (second) {
		juniorSays(4);
	} else {
		juniorSays(1);
		juniorSays(2);
	}
	runJuniorPoseTransition(false);
	_juniorTalking = false;
	beginSecondarySpeechLine(1, 2);
}

void Scene1060::runInvisibleManTransition(bool appear) {
	buzzChannel().stop();
	// Mode 2 stops the fly doctor's mode changes and buzz, and lets the shown invisible man idle.
	_flyDoctorMode = 2;
	_invisibleManPhase = appear ? 1 : 3;
	setFrame(kInvisibleMan, appear ? 4 : 14);
	// A fresh step timer gives the first frame a full 75 ms; the loop then waits for the tick to
	// reach phase 2 or phase 0.
	_invisibleManStepTimer.elapsedMillis = 0;
	const uint8 target = appear ? 2 : 0;
	while (_invisibleManPhase != target && !roomInterrupted(*this))
		if (waitSceneMillis(10, true))
			break;
}

void Scene1060::prepareConversation() {
	buzzChannel().stop();
	// An invisible man who is appearing, shown or leaving is sent away first.
	if (_invisibleManPhase >= 1 && _invisibleManPhase <= 3)
		runInvisibleManTransition(false);
	_flyDoctorMode = 2;
	setFrame(kFlyDoctor, 0);
	_smallTriggerRunning = false;
	setFrame(kSmallTrigger, 0);
}

void Scene1060::finishConversation() {
	buzzChannel().stop();
	// Afterwards the fly doctor resumes dripping mode when a drip is flagged; otherwise a coin
	// flip picks mode 0 or 1.
	_flyDoctorMode = roomFlag(*this, kFlagDrip) ? 1 : (roomRandom(*this, 1) != 0 ? 1 : 0);
}

void Scene1060::initializeDrVadivDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kDrVadivDialogue, ARRAYSIZE(kDrVadivDialogue));
}

void Scene1060::initializeInvisibleManDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kInvisibleManDialogue, ARRAYSIZE(kInvisibleManDialogue));
	records[kPocketPaperRecord].isAvailable = _engine->gameplayState().sceneFlags[kFlagPocketPaper] == 0;
}

void Scene1060::runDrVadivConversation() {
	Common::Array<DialogueChoiceRecord> records;
	initializeDrVadivDialogueRecords(records);
	const uint8 *c = kDrVadivColour;
	// Dr Vadiv's lines use text group 97 and animation group 1, which animates the fly doctor
	// layer.
	auto drVadivSays = [this, c](uint8 variant) {
		beginPrimarySpeechLineWithAnimationGroup(97, variant, 565, 148, c[0], c[1], c[2], 1);
	};
	const uint8 greeting = roomFlag(*this, kFlagDrVadivGreeted);
	beginSecondarySpeechLine(96, greeting);
	prepareConversation();
	drVadivSays(greeting);
	if (!roomInterrupted(*this)) {
		roomFlag(*this, kFlagDrVadivGreeted) = 1;
		RoomConversationHooks hooks;
		hooks.playerSays = [this](uint8 line) { beginSecondarySpeechLine(96, line); };
		hooks.otherSays = [drVadivSays](uint8 reply, uint8) { drVadivSays(reply); };
		// Only effect 1 removes its choice.
		hooks.runEffect = [](uint8 effect, uint32) { return effect == 1; };
		hooks.goodbye = [this, drVadivSays]() {
			beginSecondarySpeechLine(96, 7);
			drVadivSays(7);
		};
		runRoomConversation(*this, 96, records, hooks);
	}
	finishConversation();
}

void Scene1060::invisibleManReplies(uint8 variant, bool unseen) {
	const uint8 *c = kInvisibleManColour;
	// Effect-2 replies, and other replies on a coin flip, come from the unseen invisible man;
	// otherwise he appears, speaks and leaves.
	const bool hidden = unseen || roomRandom(*this, 1) == 0;
	if (!hidden)
		runInvisibleManTransition(true);
	beginPrimarySpeechLineWithAnimationGroup(99, variant, 682, 184, c[0], c[1], c[2], 2);
	if (!hidden)
		runInvisibleManTransition(false);
}

void Scene1060::handOverPocketPaper() {
	// If the paper was already given or item 33 is already held, the action only plays remark 6.
	if (roomFlag(*this, kFlagPocketPaper) != 0 || hasInventoryItem(33)) {
		beginSecondarySpeechLine(6, 0);
		return;
	}
	runPocketPaperPickupSequence();
	if (roomInterrupted(*this))
		return;
	// Flag and item are committed only after an uninterrupted animation, followed by a rebuild
	// with code 6.
	roomFlag(*this, kFlagPocketPaper) = 1;
	addInventoryItem(33);
	playRoomSample(*this, 1, 100);
	applySceneStateToHotspotsAndPatches(6);
}

void Scene1060::runInvisibleManConversation() {
	Common::Array<DialogueChoiceRecord> records;
	initializeInvisibleManDialogueRecords(records);
	const uint8 greeting = roomFlag(*this, kFlagInvisibleManGreeted);
	beginSecondarySpeechLine(98, greeting);
	prepareConversation();
	invisibleManReplies(greeting, false);
	if (!roomInterrupted(*this)) {
		roomFlag(*this, kFlagInvisibleManGreeted) = 1;
		RoomConversationHooks hooks;
		hooks.playerSays = [this](uint8 line) { beginSecondarySpeechLine(98, line); };
		hooks.otherSays = [this](uint8 reply, uint8 effect) { invisibleManReplies(reply, effect == 2); };
		hooks.runEffect = [this](uint8 effect, uint32) {
			if (effect == 2)
				handOverPocketPaper();
			// Effect 2 hands over the paper, and every non-zero effect removes its choice.
			return effect != 0;
		};
		hooks.goodbye = [this]() {
			beginSecondarySpeechLine(98, 5);
			invisibleManReplies(5, false);
		};
		runRoomConversation(*this, 98, records, hooks);
	}
	finishConversation();
}

void Scene1060::runPocketPaperPickupSequence() {
	// Suspending the state machine keeps the tick off the invisible man while each of the 22
	// steps, 1650 ms in total, sets his frame beside the actor's.
	_stateMachineSuspended = true;
	buzzChannel().stop();
	_flyDoctorMode = 2;
	const bool replaced = _overlayPlayer.begin(11, 14, kPocketPaperActorFrames, sizeof(kPocketPaperActorFrames),
	                                           kSceneStratumActorReplacement, true, false);
	for (uint32 step = 0; step < sizeof(kPocketPaperActorFrames) && !_engine->shouldQuit(); step++) {
		_overlayPlayer.setFrame(step);
		setFrame(kInvisibleMan, kPocketPaperInvisibleManFrames[step]);
		if (waitSceneMillis(75, true))
			break;
	}
	_stateMachineSuspended = false;
	_overlayPlayer.finish(replaced);
}

void Scene1060::handleCloakroomTicketPickup() {
	uint8 &ticket = roomFlag(*this, kFlagTicket);
	uint8 &drip = roomFlag(*this, kFlagDrip);
	if (ticket == 2 || hasInventoryItem(34))
		return;
	// The ticket can be taken only during a drip and only up to fly doctor frame 30; otherwise the
	// action plays remark 8, variant 1.
	if (drip == 0 || frameOf(kFlyDoctor) > 30) {
		beginSecondarySpeechLine(8, 1);
		return;
	}
	// While this is set, the tick loops the fly doctor's ticket frames and freezes mode changes.
	_ticketLoopActive = true;
	ActionOverlaySpec spec(10, 14, nullptr, 0, 75);
	spec.repeatedFrame = 0;
	// Frame events at overlay frame 4 write ticket 2 and drip 0, and request rebuild code 1.
	spec.frameEvents.push_back(commitByteFrameEvent(4, &ticket, 2));
	spec.frameEvents.push_back(commitByteFrameEvent(4, &drip, 0));
	spec.frameEvents.push_back(sceneStateFrameEvent(4, 1));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec);
	_ticketLoopActive = false;
	// If those events did not fire, the same values are committed here when the sequence can
	// finalize, together with patch 1.
	if (ticket != 2) {
		if (sequence.canFinalize())
			ticket = 2;
		if (sequence.canFinalize())
			drip = 0;
		sequence.framebufferPatch(1);
	}
	if (sequence.canFinalize())
		addInventoryItem(34);
	sequence.sound(1, 100).secondarySpeech(8, 0);
}

void Scene1060::handleSkullcrackerExchange() {
	beginSecondarySpeechLine(14, 0);
	// Interrupted speech, or an interrupted wait for the gesture, cancels the exchange.
	if (roomInterrupted(*this) || !waitForJuniorGesture())
		return;
	_juniorGestureRunning = false;
	_juniorGestureCounter = 0;
	_juniorTransitionRunning = true;

	AnimationFrameRange turn;
	turn.firstFrame = 0;
	turn.lastFrame = sizeof(kExchangeJuniorFrames) - 1;
	turn.frameMillis = 150;
	turn.frameMap = kExchangeJuniorFrames;
	turn.frameMapLength = sizeof(kExchangeJuniorFrames);
	ActionOverlaySpec take(12, 12, kExchangeTakeFrames, sizeof(kExchangeTakeFrames), 75);
	AnimationFrameEvent junior;
	junior.everyFrame = true;
	junior.kind = AnimationFrameEvent::kLayerFrameTable;
	junior.layerIndex = kJunior;
	junior.frameTable = kExchangeTakeJuniorFrames;
	junior.frameTableLength = sizeof(kExchangeTakeJuniorFrames);
	junior.frameTableBase = 10;
	take.frameEvents.push_back(junior);

	BlockingSequence sequence(*this);
	sequence.presentedLayerFrames(kJunior, turn)
	    .actorReplacement(11, 12, kExchangeReachFrames, sizeof(kExchangeReachFrames), 75)
	    .secondarySpeech(14, 1)
	    .actorReplacement(take);
	// The junior holds frame 40 after the take, and the idle clock is released.
	setFrame(kJunior, 40);
	_juniorTransitionRunning = false;
	if (!sequence.canFinalize())
		return;
	// Item 54 becomes 32 only when the sequence can finalize; the traded flag then moves the
	// junior to its second pose ranges.
	removeInventoryItem(54);
	addInventoryItem(32);
	sequence.sound(1, 100);
	if (sequence.canFinalize())
		roomFlag(*this, kFlagJuniorTraded) = 1;
	// The walk and pose targets use the actor's current position with facing 3.
	const SceneActorPose here = {_activeActorX, _activeActorY, 3};
	sequence.framebufferPatch(5).actorPath(here, 0, false).actorPose(here, 0).secondarySpeech(14, 2);
}

void Scene1060::runAction318() {
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(15, 0).actorReplacement(13, 8, kAction318Frames, sizeof(kAction318Frames), 75);
	// Item 65 is swapped for 31 only when the sequence can finalize.
	if (sequence.canFinalize()) {
		removeInventoryItem(65);
		addInventoryItem(31);
	}
	sequence.sound(1, 100);
}

bool Scene1060::dispatchCustomSceneAction(uint16 actionId) {
	static const RoomRemark kRemarks[] = {{304, 3},  {306, 4},  {308, 5},  {309, 6},  {310, 7},
	                                     {313, 10}, {314, 11}, {315, 12}, {316, 12}};
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case 301:
		setRoomState(*this, 1040);
		return true;
	case 302:
		setRoomState(*this, 1070);
		return true;
	case 303:
		runJuniorConversation();
		return true;
	case 305:
		runDrVadivConversation();
		return true;
	case 307:
		runInvisibleManConversation();
		return true;
	case 311:
		handleCloakroomTicketPickup();
		return true;
	case 312:
		// The first look sets the ticket flag to 1 and rebuilds, which copies row 10 over row 7;
		// later looks play variant 1.
		if (roomFlag(*this, kFlagTicket) == 0) {
			beginSecondarySpeechLine(9, 0);
			if (roomInterrupted(*this))
				return true;
			roomFlag(*this, kFlagTicket) = 1;
			applySceneStateToHotspotsAndPatches(1);
		} else {
			beginSecondarySpeechLine(9, 1);
		}
		return true;
	case 317:
		handleSkullcrackerExchange();
		return true;
	case 318:
		runAction318();
		return true;
	default:
		return false;
	}
}

AmbientAudioProfile Scene1060::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
