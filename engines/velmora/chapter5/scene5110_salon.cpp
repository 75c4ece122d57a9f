// The animation of room 5110's salon: the idle figures on their 75-ms ticks,
// the werewolf's poses and talking frames, and the room's composite.

#include "chapter5/scene5110.h"

#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

// Length of one idle-figure tick. advanceSalonAnimations turns elapsed time into whole 75-ms ticks
// through RoomIntervalTimer, and each tick steps every figure once.
const uint32 kSalonTickMillis = 75;
// Step used by settleWerewolfForSpeech while it waits for the werewolf to reach his speaking pose.
const uint32 kWaitMillis = 75;

// Indices into the layer stack. kWerewolf and kElevator match the header's kWerewolfLayer and
// kElevatorLayer, and the draw order is set in the composite, not by these numbers.
enum SalonLayer : uint32 {
	kIdleLayer = 0, kCenterLayer = 1, kWerewolf = 2, kCenterDetailLayer = 3, kLeftLayer = 4, kUpperRightLayer = 5,
	kRightDetailLayer = 6, kLowerDetailLayer = 7, kStaticLayer = 8, kElevator = 9
};

const uint32 kForegroundChunk = 20;
const uint32 kNearForegroundChunk = 21;
const uint32 kTransformedForegroundChunk = 25;
const int kNearForegroundY = 266;

// The werewolf's frames: 0 resting, 1 blink, 2-5 rising, 6 speaking, 7-10 talking (10 the blink), 11-15 settling.
enum WerewolfPhase : uint8 { kSpeaking = 0, kResting = 1, kRising = 2, kSettling = 3 };

} // namespace

// An inactive layer reads as frame 0, so the tick machines below treat it as being at its first
// frame.
uint8 Scene5110::layerFrame(uint32 layer) const {
	const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	return state ? state->sprite.frame : 0;
}

// Resets the first kSalonLayerCount layers and all the animation state. The elevator's visibility
// is read before the reset and put back after it, so re-initializing while the car is shown keeps
// it on screen. Layers 0-8 become visible only when their chunk is valid and has content.
void Scene5110::initializeSalonLayers() {
	Common::Array<SceneLayerStack::LayerState> &layers = _layerStack.layers();
	const bool hadElevator = layers.size() > kElevator;
	const bool elevatorVisible = hadElevator && layers[kElevator].sprite.visible;
	for (uint32 i = 0; i < layers.size() && i < kSalonLayerCount; i++)
		_layerStack.resetLayerToDefaults(i);
	restartLayerLoopTrack(*this, _salonTrackIndex);
	for (uint32 i = 0; i < kElevator && i < layers.size(); i++) {
		ResourceSpriteLayer &sprite = layers[i].sprite;
		if (layers[i].active)
			sprite.visible = _resources.chunkTable.isValidChunk(sprite.arenaChunk) && sprite.hasContent();
	}
	if (hadElevator)
		layers[kElevator].sprite.visible = elevatorVisible;
	_salonElapsedMillis = 0;
	_salonTickMillis = kSalonTickMillis;
	// Phase 1 is the waiting state of the upper-right and lower-detail machines, and the werewolf
	// starts resting.
	_upperRightPhase = 1;
	_rightDetailDirection = _rightDetailStepsLeft = _leftCyclesLeft = 0;
	_lowerDetailPhase = 1;
	_centerBlinkA = _centerBlinkB = false;
	_werewolfPhase = kResting;
	_centerDetailRunning = false;
	_centerDetailCyclesLeft = 0;
	_inWerewolfConversation = false;
}

// The loop checks transformed() on each tick, so once the salon is transformed no figure moves and
// the remaining ticks are dropped.
void Scene5110::advanceSalonAnimations(uint32 elapsedMs) {
	RoomIntervalTimer timer{_salonElapsedMillis, _salonTickMillis};
	const uint32 ticks = timer.advance(elapsedMs);
	_salonElapsedMillis = timer.elapsedMillis;
	for (uint32 tick = 0; tick < ticks && !transformed(); tick++) {
		advanceUpperRightSalonTick();
		advanceRightSalonDetailTick();
		advanceLeftSalonTick();
		advanceLowerSalonDetailTick();
		advanceCenterSalonTick();
		// While the werewolf is the primary speaker his frames come from the speech hooks, so no
		// tick touches him.
		if (!_speech.primaryTalking) {
			if (_inWerewolfConversation) {
				advanceWerewolfDialogueTick();
			} else {
				const SceneLayerStack::LayerState *elevator = _layerStack.activeLayer(kElevator);
				// He may drop out of his speaking pose only when the secondary speaker is silent
				// and the elevator layer is not shown.
				advanceWerewolfTick(!_speech.secondaryTalking() && (!elevator || !elevator->sprite.visible));
			}
		}
		advanceCenterSalonDetailTick();
	}
}

// Upper-right figure: in phase 1 it blinks to frame 1 for one tick (a 1-in-15 chance, since
// getRandomNumber's bound is inclusive), or with a 1-in-25 chance it starts phase 2. Phase 2 steps
// frames 2, 3 and 4 and then holds 4 in phase 0. From there a 1-in-20 chance jumps to frame 5, and
// phase 3 steps 5 to 8 before resetting to frame 0 and phase 1.
void Scene5110::advanceUpperRightSalonTick() {
	const uint8 frame = layerFrame(kUpperRightLayer);
	switch (_upperRightPhase) {
	case 0:
		if (_random.getRandomNumber(19) == 0) {
			setLayerFrame(kUpperRightLayer, 5);
			_upperRightPhase = 3;
		}
		break;
	case 1:
		if (frame != 0)
			setLayerFrame(kUpperRightLayer, 0);
		else if (_random.getRandomNumber(14) == 0)
			setLayerFrame(kUpperRightLayer, 1);
		else if (_random.getRandomNumber(24) == 0) {
			setLayerFrame(kUpperRightLayer, 2);
			_upperRightPhase = 2;
		}
		break;
	case 2:
		if (frame > 3)
			_upperRightPhase = 0;
		else
			setLayerFrame(kUpperRightLayer, frame + 1);
		break;
	case 3:
		if (frame > 7) {
			setLayerFrame(kUpperRightLayer, 0);
			_upperRightPhase = 1;
		} else {
			setLayerFrame(kUpperRightLayer, frame + 1);
		}
		break;
	// An unknown phase falls back to waiting at frame 0.
	default:
		_upperRightPhase = 1;
		setLayerFrame(kUpperRightLayer, 0);
		break;
	}
}

// The right detail sways. Direction 2 climbs one frame per tick for 1-6 steps or until frame 6,
// then steps back once, and direction 3 descends for a fresh 1-6 steps or until frame 0 before
// climbing again. Starting at frame 0 with direction 0 and no steps left, the first tick goes to
// frame 1 in direction 2; with 3 steps it reaches 4 and then turns down to 3.
void Scene5110::advanceRightSalonDetailTick() {
	const uint8 frame = layerFrame(kRightDetailLayer);
	if (_rightDetailDirection == 2) {
		if (_rightDetailStepsLeft != 0 && frame < 6) {
			setLayerFrame(kRightDetailLayer, frame + 1);
			_rightDetailStepsLeft--;
		} else {
			setLayerFrame(kRightDetailLayer, (uint8)(frame - 1));
			_rightDetailDirection = 3;
			_rightDetailStepsLeft = (uint8)(_random.getRandomNumber(5) + 1);
		}
	} else if (_rightDetailStepsLeft != 0 && frame != 0) {
		setLayerFrame(kRightDetailLayer, frame - 1);
		_rightDetailStepsLeft--;
	} else {
		setLayerFrame(kRightDetailLayer, frame + 1);
		_rightDetailDirection = 2;
		_rightDetailStepsLeft = (uint8)(_random.getRandomNumber(5) + 1);
	}
}

// The left figure rests at frame 0 until a 1-in-50 chance starts 1-5 cycles of frames 1 to 16.
// Each cycle ends at 16 and restarts at 1 until the count is spent, then the figure returns to 0.
void Scene5110::advanceLeftSalonTick() {
	const uint8 frame = layerFrame(kLeftLayer);
	if (_leftCyclesLeft == 0) {
		if (_random.getRandomNumber(49) == 0) {
			setLayerFrame(kLeftLayer, 1);
			_leftCyclesLeft = (uint8)(_random.getRandomNumber(4) + 1);
		}
	} else if (frame < 16) {
		setLayerFrame(kLeftLayer, frame + 1);
	} else {
		_leftCyclesLeft--;
		setLayerFrame(kLeftLayer, _leftCyclesLeft ? 1 : 0);
	}
}

// The lower detail follows the upper-right pattern. Phase 1 waits for a 1-in-25 chance, phase 2
// steps frames 1 to 7 and holds 7 in phase 0, a second 1-in-25 chance moves to 8, and phase 3
// steps to 12 before returning to frame 0 and phase 1.
void Scene5110::advanceLowerSalonDetailTick() {
	const uint8 frame = layerFrame(kLowerDetailLayer);
	switch (_lowerDetailPhase) {
	case 0:
		if (_random.getRandomNumber(24) == 0) {
			setLayerFrame(kLowerDetailLayer, frame + 1);
			_lowerDetailPhase = 3;
		}
		break;
	case 1:
		if (_random.getRandomNumber(24) == 0) {
			setLayerFrame(kLowerDetailLayer, 1);
			_lowerDetailPhase = 2;
		}
		break;
	case 2:
		if (frame > 6)
			_lowerDetailPhase = 0;
		else
			setLayerFrame(kLowerDetailLayer, frame + 1);
		break;
	case 3:
		if (frame > 11) {
			setLayerFrame(kLowerDetailLayer, 0);
			_lowerDetailPhase = 1;
		} else {
			setLayerFrame(kLowerDetailLayer, frame + 1);
		}
		break;
	default:
		_lowerDetailPhase = 1;
		setLayerFrame(kLowerDetailLayer, 0);
		break;
	}
}

// Two blinks, each set with a 1-in-15 chance and always cleared on the next tick, so each lasts
// one tick. The table picks frame 1 for neither, 0 for B alone, 4 for A alone and 3 for both.
void Scene5110::advanceCenterSalonTick() {
	if (!_centerBlinkA)
		_centerBlinkA = _random.getRandomNumber(14) == 0;
	else
		_centerBlinkA = false;
	if (_centerBlinkB)
		_centerBlinkB = false;
	else
		_centerBlinkB = _random.getRandomNumber(14) == 0;
	static const uint8 kFrames[2][2] = {{1, 0}, {4, 3}};
	setLayerFrame(kCenterLayer, kFrames[_centerBlinkA][_centerBlinkB]);
}

// Center detail: a 1-in-50 chance starts 1-5 runs of frames 1 to 7. Each run ends by resetting to
// 0, and the next tick goes back to 1 while runs remain.
void Scene5110::advanceCenterSalonDetailTick() {
	const uint8 frame = layerFrame(kCenterDetailLayer);
	if (!_centerDetailRunning) {
		if (_random.getRandomNumber(49) == 0) {
			_centerDetailRunning = true;
			setLayerFrame(kCenterDetailLayer, 1);
			_centerDetailCyclesLeft = (uint8)(_random.getRandomNumber(4) + 1);
		}
	} else if (frame < 7) {
		setLayerFrame(kCenterDetailLayer, frame + 1);
	} else {
		setLayerFrame(kCenterDetailLayer, 0);
		if (_centerDetailCyclesLeft)
			_centerDetailCyclesLeft--;
		_centerDetailRunning = _centerDetailCyclesLeft != 0;
	}
}

// Werewolf idle: resting, he blinks to frame 1 for one tick (1-in-15), or with 1-in-40 he rises
// through frames 2 to 5 into speaking pose 6. Speaking, he blinks to 10 for a tick and, when
// allowed, with 1-in-40 settles through 11 to 15 back to rest at 0.
void Scene5110::advanceWerewolfTick(bool mayLeaveSpeakingPose) {
	const uint8 frame = layerFrame(kWerewolf);
	switch (_werewolfPhase) {
	case kSpeaking:
		if (frame == 10)
			setLayerFrame(kWerewolf, 6);
		else if (_random.getRandomNumber(14) == 0)
			setLayerFrame(kWerewolf, 10);
		else if (mayLeaveSpeakingPose && _random.getRandomNumber(39) == 0) {
			setLayerFrame(kWerewolf, 11);
			_werewolfPhase = kSettling;
		}
		break;
	case kResting:
		if (frame == 1)
			setLayerFrame(kWerewolf, 0);
		else if (_random.getRandomNumber(14) == 0)
			setLayerFrame(kWerewolf, 1);
		else if (_random.getRandomNumber(39) == 0) {
			setLayerFrame(kWerewolf, 2);
			_werewolfPhase = kRising;
		}
		break;
	case kRising:
		if (frame > 4) {
			setLayerFrame(kWerewolf, 6);
			_werewolfPhase = kSpeaking;
		} else {
			setLayerFrame(kWerewolf, frame + 1);
		}
		break;
	case kSettling:
		if (frame > 14) {
			setLayerFrame(kWerewolf, 0);
			_werewolfPhase = kResting;
		} else {
			setLayerFrame(kWerewolf, frame + 1);
		}
		break;
	default:
		_werewolfPhase = kResting;
		setLayerFrame(kWerewolf, 0);
		break;
	}
}

// During the conversation he is held in the speaking phase: any frame other than 6 snaps back to
// 6, and from 6 a 1-in-15 chance shows blink frame 10 for one tick. The phase is set even when the
// layer is missing.
void Scene5110::advanceWerewolfDialogueTick() {
	_werewolfPhase = kSpeaking;
	if (!_layerStack.activeLayer(kWerewolf))
		return;
	if (layerFrame(kWerewolf) != 6)
		setLayerFrame(kWerewolf, 6);
	else if (_random.getRandomNumber(14) == 0)
		setLayerFrame(kWerewolf, 10);
}

void Scene5110::settleWerewolfForSpeech() {
	// In the transformed salon the ticks no longer move the werewolf, so
	// waiting for his speaking pose would never end.
	if (_werewolfPhase == kSpeaking || transformed())
		return;
	// From rest he starts rising at frame 2. From settling, the current frame maps onto a rising
	// frame (11 to 5, 12 to 4, 13 to 3, else 2), so the rise resumes near the pose he was in.
	if (_werewolfPhase == kResting) {
		setLayerFrame(kWerewolf, 2);
		_werewolfPhase = kRising;
	} else if (_werewolfPhase == kSettling) {
		const uint8 frame = layerFrame(kWerewolf);
		setLayerFrame(kWerewolf, frame == 12 ? 4 : frame == 13 ? 3 : frame == 11 ? 5 : 2);
		_werewolfPhase = kRising;
	}
	// Only advanceWerewolfTick moves the phase from rising to speaking, so this loop waits in
	// 75-ms steps for it. It returns early when the wait or the room is interrupted.
	while (!roomInterrupted(*this)) {
		if (waitSceneMillis(kWaitMillis, false) || _werewolfPhase == kSpeaking)
			return;
	}
}

// Frames are written only to an active werewolf layer.
void Scene5110::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (_layerStack.activeLayer(kWerewolf))
		setLayerFrame(kWerewolf, frame);
}

void Scene5110::primarySpeechAnimationStarted(uint8 group, uint8 frame) {
	setPrimarySpeechAnimationFrame(group, frame);
	// Marking him as speaking makes the idle ticks continue from the speaking pose, not from rest,
	// once speech ends.
	_werewolfPhase = kSpeaking;
}

void Scene5110::primarySpeechAnimationRestored(uint8 group, uint8 frame) {
	setPrimarySpeechAnimationFrame(group, frame);
	_werewolfPhase = kSpeaking;
}

// --- The composite ---------------------------------------------------------------

void Scene5110::drawSalonFigures(std::initializer_list<uint32> layers) {
	// In the transformed salon none of the figure layers are drawn; callers draw the idle and
	// elevator layers themselves.
	if (transformed())
		return;
	for (uint32 layer : layers)
		drawSceneLayer(layer);
}

// The frame is built one of three ways. An action overlay that replaces the actor is drawn with
// the figures above it and no actor. A visible elevator puts the actors under the foreground
// chunk, the car and every figure. Otherwise the normal layering runs and the action overlay goes
// on top.
void Scene5110::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	copyBaseFramebufferToSceneFramebuffer();
	Graphics::ManagedSurface &scene = _surfaces.sceneFramebuffer;
	if (_overlayPlayer.active && _overlayPlayer.replacesActor) {
		drawActionOverlayLayer();
		drawSceneLayer(kIdleLayer);
		drawSalonFigures({kUpperRightLayer, kStaticLayer, kCenterLayer, kRightDetailLayer, kWerewolf,
		                  kCenterDetailLayer, kLeftLayer, kLowerDetailLayer});
		return;
	}
	drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY, -1);
	const SceneLayerStack::LayerState *elevator = _layerStack.activeLayer(kElevator);
	if (elevator && elevator->sprite.visible) {
		drawArenaBlockList(*this, kForegroundChunk, scene);
		drawSceneLayer(kElevator);
		drawSceneLayer(kIdleLayer);
		drawSalonFigures({kUpperRightLayer, kStaticLayer, kCenterLayer, kRightDetailLayer, kWerewolf,
		                  kCenterDetailLayer, kLeftLayer, kLowerDetailLayer});
		return;
	}
	drawNormalRoomLayers(y);
	drawActionOverlayLayer();
}

void Scene5110::drawNormalRoomLayers(int actorY) {
	Graphics::ManagedSurface &scene = _surfaces.sceneFramebuffer;
	drawSceneLayer(kIdleLayer);
	// The transformed salon draws no figures, only the foreground chunk, the transformed chunk
	// and, for a low actor, the near-foreground chunk.
	if (transformed()) {
		drawArenaBlockList(*this, kForegroundChunk, scene);
		drawArenaBlockList(*this, kTransformedForegroundChunk, scene);
		if (actorY >= kNearForegroundY)
			drawArenaBlockList(*this, kNearForegroundChunk, scene);
		return;
	}
	drawSalonFigures({kUpperRightLayer, kStaticLayer, kCenterLayer});
	const SceneLayerStack::LayerState *werewolf = _layerStack.activeLayer(kWerewolf);
	// Werewolf frames 3 to 13, the later rising poses through the early settling ones, draw before
	// the right detail so that it covers him. Other frames draw him over it.
	const bool werewolfFirst = werewolf && werewolf->sprite.frame >= 3 && werewolf->sprite.frame <= 13;
	if (werewolfFirst)
		drawSalonFigures({kWerewolf, kRightDetailLayer});
	else
		drawSalonFigures({kRightDetailLayer, kWerewolf});
	drawSceneLayer(kCenterDetailLayer);
	drawArenaBlockList(*this, kForegroundChunk, scene);
	// The near-foreground chunk covers the actor only when his y is 266 or more, lower on the
	// screen.
	if (actorY >= kNearForegroundY)
		drawArenaBlockList(*this, kNearForegroundChunk, scene);
	drawSalonFigures({kLeftLayer, kLowerDetailLayer});
}

} // namespace Velmora
