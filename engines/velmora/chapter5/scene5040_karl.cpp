// Karl of room 5040: his layer and idle machine, the frame players of the
// room's scripts, his talking frames and his conversation.

#include "chapter5/scene5040.h"

#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint32 kKarlChunk = 9;
const uint16 kKarlImages = 46;
const uint32 kIdleStepMillis = 75;

const uint16 kFlagKarlPlace = 340;
const uint16 kFlagKarlHere = 341;
const uint16 kFlagKarlWorking = 342;
const uint16 kFlagTalked = 344;

const uint16 kWorkSample = 26;
const uint8 kFullVolume = 100;
const uint8 kWorkSoundFrame = 62;
const uint8 kFirstTalkFrame = 76, kLastTalkFrame = 79;
const uint8 kLastGroupZeroTalkFrame = 3;

const uint8 kPlayerGroup = 98;
const uint8 kKarlGroup = 99;
const uint8 kFarewell = 7;
const uint8 kNoReply = 0xFF;
const uint8 kNoChoice = 0xFF;

/** Layer frame to strip image: rest, talking, gestures, the walks away and back, the second post. */
const uint8 kKarlLayerFrameMap[80] = {
    0,  43, 44, 45,                                                  // 0-3 talking
    0,  1,  2,  3,  4,  3,  4,  3,  4,  3,  4,  3,  4,  3,  2,  1,   // 4-19 gesture
    0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,                      // 20-30 going away
    14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  0,                       // 31-41 coming back
    15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 0,       // 42-56
    29, 30, 31, 32, 33, 34, 34, 34, 34, 35, 36, 37,                  // 57-68 working
    0,  37, 38, 39, 40, 41, 42,                                      // 69-75 pausing and resuming
    20, 21, 22, 21};                                                 // 76-79 talking

const RoomDialogueRow kKarlDialogueRows[] = {
	{0, 3, 3, 1, 0, 1},   {1, 4, 4, 3, 0, 1},   {2, 5, 5, 3, 0, 1},   {3, 6, 6, 3, 0, 1}, {4, 7, 7, 0, 0, 0},
	{70, 8, 8, 3, 0, 1},  {71, 9, 9, 3, 0, 1},  {72, 10, 10, 3, 0, 1}, {73, 11, 11, 2, 0, 0},
};

} // namespace

// Adds Karl's layer behind the actor, built from chunk 9's 46 images, with kKarlLayerFrameMap
// turning each layer frame into a strip image.
void Scene5040::appendKarlLayer() {
	appendSceneLayer(kSceneStratumBehindActor, kKarlChunk, kKarlImages, kKarlLayerFrameMap, sizeof(kKarlLayerFrameMap),
	                 true, 0);
}

// Sets only the layer's frame; `_karlFrame` is separate, so callers that step the idle machine
// keep both in step themselves.
void Scene5040::setKarlFrame(uint8 frame) {
	_layerStack.setLayerFrame(kKarlLayer, frame);
}

// Karl is shown only while the place flag is 0 or 1 and his sprite has an image. Without an active
// layer nothing changes.
void Scene5040::showKarlLayer() {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kKarlLayer);
	if (layer)
		layer->sprite.visible = roomFlag(*this, kFlagKarlPlace) <= 1 && layer->sprite.hasContent();
}

// Restarts the step timer along with the state, so the first step of the new state comes a full 75
// ms later.
void Scene5040::setKarlIdle(uint8 state, uint8 frame, uint8 loopsLeft) {
	_karlIdleState = state;
	_karlFrame = frame;
	_karlLoopsLeft = loopsLeft;
	_karlIdleStepMillis = kIdleStepMillis;
	_karlIdleElapsedMillis = 0;
	setKarlFrame(frame);
}

// The place flag picks the starting pose. At place 1 (the second post) Karl rests on frame 73 in
// state 8 and the working flag is cleared. Otherwise he starts on frame 0 in state 0 and the
// working flag is set. Copying the current image into previousImage and clearing imageChanged
// makes the first composite treat the pose as already drawn.
void Scene5040::resetAnimationLayers() {
	const bool secondPost = roomFlag(*this, kFlagKarlPlace) == 1;
	roomFlag(*this, kFlagKarlWorking) = secondPost ? 0 : 1;
	roomFlag(*this, kFlagKarlHere) = 1;
	_karlIdleElapsedMillis = 0;
	_karlIdleStepMillis = kIdleStepMillis;
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kKarlLayer);
	if (layer) {
		layer->sprite.frame = secondPost ? 73 : 0;
		layer->sprite.previousImage = layer->sprite.image();
		layer->sprite.imageChanged = false;
		showKarlLayer();
	}
	// With no layer the idle machine still starts from frame 0.
	_karlFrame = layer ? layer->sprite.frame : 0;
	_karlIdleState = secondPost ? 8 : 0;
	_karlLoopsLeft = 0;
	_karlBusy = false;
	_mineCartRumbleActive = false;
	_karlTalkFrame = _karlPreviousTalkFrame = kFirstTalkFrame;
}

// Runs before every composite, so once the place flag reaches 2 Karl is hidden however he was
// shown earlier.
void Scene5040::prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 drawOrder) {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kKarlLayer);
	if (layer && roomFlag(*this, kFlagKarlPlace) >= 2)
		layer->sprite.visible = false;
}

// Time adds up only while Karl is visible, and a long frame catches up with several steps.
// Example: 40 ms carried plus 130 ms elapsed makes 170, which gives two steps with 20 ms carried
// over. A zero step length stops the machine and avoids a division by zero.
void Scene5040::advanceKarlLayer(uint32 elapsedMillis) {
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kKarlLayer);
	if (!layer || !layer->sprite.visible)
		return;
	_karlIdleElapsedMillis += elapsedMillis;
	if (_karlIdleStepMillis == 0 || _karlIdleElapsedMillis < _karlIdleStepMillis)
		return;
	const uint32 steps = _karlIdleElapsedMillis / _karlIdleStepMillis;
	_karlIdleElapsedMillis %= _karlIdleStepMillis;
	for (uint32 i = 0; i < steps; i++)
		karlIdleStep();
}

// Each state is one part of the idle cycle. State 0 rests on frame 0 and may start a gesture
// (state 1, frames 4-19) or a walk away (state 2, frames 20-30). State 3 is away; state 4 is the
// way back (31-41). States 5, 6 and 7 are working, resuming (74-75) and pausing (71-73). State 8
// rests at the second post.
void Scene5040::karlIdleStep() {
	auto advance = [this]() { setKarlFrame(++_karlFrame); };
	auto jump = [this](uint8 frame, uint8 state) {
		_karlFrame = frame;
		_karlIdleState = state;
		setKarlFrame(frame);
	};
	switch (_karlIdleState) {
	case 0:
		// The second draw happens only when the first one fails, so a walk away is slightly less
		// likely than a gesture on any step.
		if (_random.getRandomNumber(49) == 0)
			jump(4, 1);
		else if (_random.getRandomNumber(49) == 0)
			jump(20, 2);
		break;
	case 1:
		// The test is `<= 18` rather than `< 19` so that frame 19 is reached before the jump back
		// to rest.
		if (_karlFrame <= 18)
			advance();
		else
			jump(0, 0);
		break;
	case 2:
		if (_karlFrame < 30) {
			advance();
		} else {
			// When the walk ends he stays on frame 30 while away. Hotspot code 2 updates the room
			// for his absence.
			_karlIdleState = 3;
			roomFlag(*this, kFlagKarlHere) = 0;
			applySceneStateToHotspotsAndPatches(2);
		}
		break;
	case 3:
		// His return starts at frame 31, and the here flag is raised at once so the hotspots
		// follow him before the walk back is finished.
		if (_random.getRandomNumber(149) == 0) {
			jump(31, 4);
			roomFlag(*this, kFlagKarlHere) = 1;
			applySceneStateToHotspotsAndPatches(2);
		}
		break;
	case 4:
		if (_karlFrame < 41)
			advance();
		else
			jump(0, 0);
		break;
	case 5:
		if (_karlFrame < 68) {
			advance();
			if (_karlFrame == kWorkSoundFrame)
				playRoomSample(*this, kWorkSample, kFullVolume);
		} else if (_karlLoopsLeft < 2) {
			_karlLoopsLeft = 0;
			jump(71, 7);
		} else {
			_karlLoopsLeft--;
			jump(57, 5);
		}
		break;
	case 6:
		if (_karlFrame < 75) {
			advance();
		} else {
			jump(57, 5);
			// Each resume sets a fresh random count of work loops, one more than the draw, so it
			// is never zero.
			_karlLoopsLeft = (uint8)(_random.getRandomNumber(7) + 1);
		}
		break;
	case 7:
		if (_karlFrame < 73) {
			advance();
		} else {
			// He stays on frame 73 in state 8, and hotspot code 3 reflects that he has stopped
			// working.
			_karlIdleState = 8;
			roomFlag(*this, kFlagKarlWorking) = 0;
			applySceneStateToHotspotsAndPatches(3);
		}
		break;
	case 8:
		if (_random.getRandomNumber(99) == 0) {
			jump(74, 6);
			roomFlag(*this, kFlagKarlWorking) = 1;
			applySceneStateToHotspotsAndPatches(3);
		}
		break;
	default:
		// Any unknown state falls back to rest on frame 0.
		jump(0, 0);
		break;
	}
}

// Plays frames from `from` to `to` inclusive, in either direction, with one wait per frame, so
// frame `to` is also held for frameMillis. The busy flag is saved and restored, so a nested call
// leaves the outer value in place. The result is true only when `to` is reached without playback
// being stopped. Example: 31 to 41 shows 11 frames.
bool Scene5040::playKarlFrames(uint8 from, uint8 to, uint32 frameMillis) {
	const bool busy = _karlBusy;
	_karlBusy = true;
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kKarlLayer);
	bool result = false;
	if (layer) {
		showKarlLayer();
		const int step = to < from ? -1 : 1;
		for (int f = from;;) {
			if (animationPlaybackShouldStop())
				break;
			setKarlFrame((uint8)f);
			presentAnimationFrame();
			if (animationPlaybackShouldStop())
				break;
			// A false result from the wait means the frame ran its full time. A true result is
			// either a fast-forward, which jumps to `to`, or a stop.
			if (!waitForAnimationFrame(frameMillis, true)) {
				if (f == to) {
					result = true;
					break;
				}
				f += step;
				continue;
			}
			if (!consumeAnimationFastForwardRequest())
				break;
			// Steps through the skipped frames one by one until the layer lands on `to`. No redraw
			// is needed when it already rests there.
			for (int g = f; g != to;) {
				g += step;
				setKarlFrame((uint8)g);
			}
			if (f != to)
				presentAnimationFrame();
			result = !animationPlaybackShouldStop();
			break;
		}
		_karlFrame = layer->sprite.frame;
	}
	_karlBusy = busy;
	return result;
}

// Presents `from`, then spends one wait per step from `from` to `to`. The layer frame moves on
// during those steps but is not presented. Finally `final` is presented. A fast-forward skips the
// remaining waits and goes straight to `final`; a refused fast-forward or a stop ends with false
// and leaves `final` undrawn.
bool Scene5040::playKarlTransition(uint8 from, uint8 to, uint8 final, uint32 frameMillis) {
	const bool busy = _karlBusy;
	_karlBusy = true;
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kKarlLayer);
	bool result = false;
	if (layer) {
		showKarlLayer();
		const int step = to < from ? -1 : 1;
		bool stopped = animationPlaybackShouldStop();
		if (!stopped) {
			setKarlFrame(from);
			presentAnimationFrame();
			stopped = animationPlaybackShouldStop();
		}
		for (int f = from; !stopped && f != to;) {
			if (waitForAnimationFrame(frameMillis, true)) {
				stopped = !consumeAnimationFastForwardRequest();
				break;
			}
			f += step;
			setKarlFrame((uint8)f);
		}
		if (!stopped) {
			setKarlFrame(final);
			presentAnimationFrame();
			result = !animationPlaybackShouldStop();
		}
		_karlFrame = layer->sprite.frame;
	}
	_karlBusy = busy;
	return result;
}

// Brings Karl back to rest before a conversation. If he is away he first walks back on frames
// 31-41. A gesture is finished up to frame 19. Any other state plays from his current frame toward
// 41. He is then put on frame 0 in state 0, and his remaining work loops are kept.
void Scene5040::settleKarlForConversation() {
	if (_karlIdleState == 0)
		return;
	const bool busy = _karlBusy;
	_karlBusy = true;
	if (_karlIdleState == 3) {
		_karlFrame = 31;
		setKarlFrame(31);
		_karlIdleState = 4;
		playKarlFrames(31, 41, kIdleStepMillis);
	} else if (_karlIdleState == 1) {
		playKarlFrames(_karlFrame, 19, kIdleStepMillis);
	} else {
		playKarlFrames(_karlFrame, 41, kIdleStepMillis);
	}
	setKarlIdle(0, 0, _karlLoopsLeft);
	// An interrupted return leaves the here flag and the hotspots untouched.
	if (!roomInterrupted(*this)) {
		roomFlag(*this, kFlagKarlHere) = 1;
		applySceneStateToHotspotsAndPatches(2);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
	}
	_karlBusy = busy;
}

// --- Talking -------------------------------------------------------------------------

void Scene5040::primarySpeechAnimationStarted(uint8 group, uint8 frame) {
	// Only groups 0 and 1 animate Karl's layer.
	if (group > 1)
		return;
	showKarlLayer();
	// The starting frame is stored both as current and previous, so a restore right after the
	// start has a valid frame to work from.
	if (group == 1)
		_karlTalkFrame = _karlPreviousTalkFrame = frame;
}

void Scene5040::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (group == 0) {
		// Group 0 uses layer frames 0-3 directly. Anything higher falls back to the rest frame.
		setKarlFrame(frame > kLastGroupZeroTalkFrame ? 0 : frame);
	} else if (group == 1) {
		// Out-of-range group 1 frames are clamped to 76. The old frame is kept in
		// `_karlPreviousTalkFrame` for the restore.
		if (frame < kFirstTalkFrame || frame > kLastTalkFrame)
			frame = kFirstTalkFrame;
		_karlPreviousTalkFrame = _karlTalkFrame;
		_karlTalkFrame = frame;
		setKarlFrame(frame);
	}
}

void Scene5040::advancePrimarySpeechAnimation(uint32 elapsedMs) {
	if (!_speech.primaryTalking)
		return;
	if (_speech.primaryGroup != 1) {
		PlayableScene::advancePrimarySpeechAnimation(elapsedMs);
		return;
	}
	// The condition `> 74` means one frame per full 75 ms, cycling 76, 77, 78, 79 and back to 76.
	// Example: 160 ms gives two frames and leaves 10 ms.
	for (_speech.primaryElapsedMs += elapsedMs; _speech.primaryElapsedMs > 74; _speech.primaryElapsedMs -= 75)
		setPrimarySpeechAnimationFrame(1, _karlTalkFrame >= kLastTalkFrame ? kFirstTalkFrame : _karlTalkFrame + 1);
}

void Scene5040::primarySpeechAnimationRestored(uint8 group, uint8 frame) {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kKarlLayer);
	if (group > 1 || !layer)
		return;
	showKarlLayer();
	// If the place flag keeps Karl hidden, his frame is left unchanged.
	if (!layer->sprite.visible)
		return;
	if (group == 0) {
		_karlFrame = 0;
		_karlIdleState = 0;
	} else {
		// The closing pose depends on the last talk frame: 77 or 79 gives frame 49, 78 gives 50,
		// and any other frame gives 48.
		_karlFrame = _karlPreviousTalkFrame == 77 || _karlPreviousTalkFrame == 79 ? 49
		             : _karlPreviousTalkFrame == 78                             ? 50
		                                                                        : 48;
	}
	setKarlFrame(_karlFrame);
}

// --- The conversation ----------------------------------------------------------------

void Scene5040::initializeKarlDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kKarlDialogueRows, ARRAYSIZE(kKarlDialogueRows));
}

void Scene5040::karlLine(uint8 variant) {
	// Every Karl line goes through speech group 99. Only the variant changes between calls.
	beginPrimarySpeechLineWithAnimationGroup(kKarlGroup, variant, 439, 103, 32, 48, 63, 0);
}

void Scene5040::runKarlConversation() {
	const uint8 place = roomFlag(*this, kFlagKarlPlace);
	// Away from place 0 there is no menu, only a single line from speaker 2: variant 1 at place 1
	// and variant 0 otherwise.
	if (place != 0) {
		beginSecondarySpeechLine(2, place == 1 ? 1 : 0);
		return;
	}
	Common::Array<DialogueChoiceRecord> records;
	initializeKarlDialogueRecords(records);
	beginSecondarySpeechLine(kPlayerGroup, 0);
	settleKarlForConversation();
	// The busy flag stays set for the whole conversation, including the settling walk, and is
	// cleared at the end.
	_karlBusy = true;
	karlLine(0);
	// The introduction plays only until the talked flag is set. The flag is set only if the lines
	// were not interrupted, so an interrupted introduction plays again next time.
	if (roomFlag(*this, kFlagTalked) == 0) {
		beginSecondarySpeechLine(kPlayerGroup, 1);
		karlLine(1);
		if (_engine->restoredContentEnabled()) {
			beginSecondarySpeechLine(kPlayerGroup, 2);
			karlLine(2);
		}
		if (!roomInterrupted(*this)) {
			roomFlag(*this, kFlagTalked) = 1;
			applySceneStateToHotspotsAndPatches(5);
		}
	}
	int level = 0;
	uint8 menu = 0;
	while (!roomInterrupted(*this)) {
		DialogueMenu dialogue(_engine, this);
		// A new menu is built each round from the same records, so choices disabled in earlier
		// rounds stay disabled.
		const uint8 choice = dialogue.choose(kPlayerGroup, records, (uint8)level, menu);
		if (choice == kNoChoice) {
			beginSecondarySpeechLine(kPlayerGroup, kFarewell);
			karlLine(kFarewell);
			break;
		}
		// Records are laid out seven per menu and ten menus per level. Example: level 1, menu 0,
		// choice 2 gives 2 + (10 + 0) * 7 = 72.
		const uint32 index = choice + ((uint32)level * 10 + menu) * 7;
		if (index >= records.size())
			break;
		DialogueChoiceRecord &record = records[index];
		beginSecondarySpeechLine(kPlayerGroup, record.textId);
		if (dialogueReplyTextId(record) != kNoReply)
			karlLine(dialogueReplyTextId(record));
		// A choice with an effect can be picked only once: it is hidden and made unselectable for
		// the rest of this conversation.
		if (dialogueEffect(record)) {
			record.isAvailable = 0;
			record.isSelectable = 0;
		}
		if (!followDialogueNavigation(record, level, menu))
			break;
	}
	_karlBusy = false;
}

} // namespace Velmora
