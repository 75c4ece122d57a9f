// The laboratory's scripted sequences: the body and its brain, the serum,
// the revival, the interlude and the end of the chapter, and the two box
// transitions that frame them.

#include "chapter3/scene3070.h"

#include "chapter3/chapter3_rooms.h"
#include "chapter3/chapter3_state.h"
#include "chapter3/scene3070_tables.h"
#include "gameplay_state.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

using namespace Scene3070Tables;

namespace {

// A pour counting down from frame 10 to 0 and back to 10: twelve steps, or 900 ms at 75 ms a step.
const uint8 kSerumPourFrames[] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 10};
// Holds frame 3 for eleven steps, 22 steps or 1650 ms in all; it is chosen for the ingredient that
// hands back item 8.
const uint8 kSerumPourLongFrames[] = {10, 9, 8, 7, 6, 5, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 1, 0, 10};
// Rises to frame 4, holds it for four steps and falls back, with frame 5 at both ends.
const uint8 kRevivalStartFrames[] = {5, 0, 1, 2, 3, 4, 4, 4, 4, 3, 2, 1, 0, 5};
// The two gesture tables are stepped in lockstep, and the loop bounds both by the left table's
// size, so the right one must be at least as long. The left figure holds frame 0 for four steps
// while the right starts moving.
const uint8 kTwoActorGestureLeftFrames[] = {0, 0, 0, 0, 5, 6, 7, 8, 9, 10};
const uint8 kTwoActorGestureRightFrames[] = {5, 6, 7, 8, 8, 8, 8, 9, 10, 10};

/** The assembly tables: a lead-in, the table's glow seven times and a tail. */
Common::Array<uint8> assemblyFrames(bool body) {
	static const uint8 kLeadIn[] = {10, 10, 9, 8, 7, 6, 5, 4, 3, 2};
	static const uint8 kSway[] = {3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2};
	static const uint8 kRise[] = {3, 4, 5, 6, 7, 8, 12, 13, 14, 15};
	static const uint8 kGlow[] = {16, 17, 18, 19, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25, 25, 26, 26, 27, 28};
	static const uint8 kTail[] = {16, 15, 14, 13, 12, 8, 9, 10, 11};
	Common::Array<uint8> frames;
	auto append = [&frames](const uint8 *run, uint32 n) {
		for (uint32 i = 0; i < n; i++)
			frames.push_back(run[i]);
	};
	append(kLeadIn, ARRAYSIZE(kLeadIn));
	// The sway runs twice only for the body. That makes the body table 10 + 24 + 10 + 7 × 19 + 9 =
	// 186 frames, about 14 s at 75 ms, and the brain table 162.
	for (int i = 0; body && i < 2; i++)
		append(kSway, ARRAYSIZE(kSway));
	append(kRise, ARRAYSIZE(kRise));
	for (int i = 0; i < 7; i++)
		append(kGlow, ARRAYSIZE(kGlow));
	append(kTail, ARRAYSIZE(kTail));
	return frames;
}

// Built once on first use and kept for the program's lifetime, so the returned reference and its
// data() pointer stay valid while a sequence plays them.
const Common::Array<uint8> &bodyAssemblyFrames() {
	static const Common::Array<uint8> frames = assemblyFrames(true);
	return frames;
}

const Common::Array<uint8> &brainInstallationFrames() {
	static const Common::Array<uint8> frames = assemblyFrames(false);
	return frames;
}

// Frames 0 to 23, nine more passes of 20 to 23, then 19 down to 4: 24 + 36 + 16 = 76 steps. The
// descending loop ends when f drops to 3, so the uint8 never wraps.
Common::Array<uint8> revivalChargeFrames() {
	Common::Array<uint8> frames;
	for (uint8 f = 0; f <= 23; f++)
		frames.push_back(f);
	for (int i = 0; i < 9; i++)
		for (uint8 f = 20; f <= 23; f++)
			frames.push_back(f);
	for (uint8 f = 19; f >= 4; f--)
		frames.push_back(f);
	return frames;
}

// Every overlay built here steps at kStepMillis.
ActionOverlaySpec overlay(uint32 chunk, uint32 strip, const uint8 *table, uint32 tableLength) {
	return ActionOverlaySpec(chunk, strip, table, tableLength, kStepMillis);
}

// A looping sample pinned to sound player 0, which stopRevivalSounds stops.
AnimationFrameEvent ambientLoopEvent(int32 step, uint16 sample, uint8 volume) {
	AnimationFrameEvent event = sampleFrameEvent(step, sample, volume, true);
	event.soundPlayer = 0;
	return event;
}

// The body overlay draws block list 21 at step 10.
const uint32 kBodyChunk = 15, kBodyStrip = 29, kBodyPatchStep = 10, kBodyPatchChunk = 21;
const uint32 kBodySettleChunk = 16, kBodySettleStrip = 20;
const uint32 kBrainChunk = 20, kBrainStrip = 29;
const uint32 kSerumChunk = 10, kSerumStrip = 11;
// At step 5 of the start strip, the revival starts its sounds and draws block list 12.
const uint32 kRevivalStartChunk = 13, kRevivalStartStrip = 6, kRevivalEventStep = 5, kRevivalPatchChunk = 12;
const uint32 kRevivalChargeChunk = 11, kRevivalChargeStrip = 24;
// The end strip starts at its frame 4.
const uint32 kRevivalEndChunk = 14, kRevivalEndStrip = 19, kRevivalEndFirst = 4;
const uint32 kEndOfChapterChunk = 23;
const uint32 kInterludePictureChunk = 33, kInterludePaletteChunk = 34;
// A 1024 × 480 byte picture and a 256-colour, three-byte palette. Both chunks lie in the 24 to 34
// range kept out of the arena, so they are read here with loadFixedChunk.
const uint32 kInterludePictureBytes = 1024 * 480, kPaletteBytes = 768;
// The viewport x, minimum and maximum are all pinned to 16 during the interlude, which stops
// scrolling.
const uint16 kInterludeViewport = 16;

// The patch code used after the body and the brain; 2 is among the codes the state rebuild
// accepts.
const uint8 kTableCode = 2;
const uint16 kSharedMissingItemAction = 231;
const uint16 kDoneSample = 1;
const uint8 kEffectVolume = 100;
const uint8 kRevivalMusicCue = 18;

// The 640 × 480 view is closed or opened in 20-pixel bands.
const int kViewWidth = 640, kViewHeight = 480, kBand = 20;

// Where a figure's speech is placed, its colour, and which layer animates while it talks.
struct Speaker {
	uint16 x, y;
	uint8 r, g, b;
	uint8 group;
};
const Speaker kLeftFigure = {227, 132, 13, 50, 58, kLeftFigureLayer};
const Speaker kRightFigure = {121, 134, 10, 63, 0, kRightFigureLayer};
const Speaker kCreature = {530, 158, 32, 0, 63, kCreatureLayer};

} // namespace

// A layer that is shown restarts at frame 0; a hidden one keeps its frame.
void Scene3070::setLayerDrawable(uint32 layer, bool drawable) {
	Chapter3Rooms::setLayerShown(*this, layer, drawable);
	if (drawable)
		_layerStack.setLayerFrame(layer, 0);
}

void Scene3070::runBodyAssembly() {
	for (uint8 item : {Chapter3::kItemBody1, Chapter3::kItemBody2, Chapter3::kItemBody3}) {
		if (!hasInventoryItem(item)) {
			beginSecondarySpeechLine(16, 0);
			return;
		}
	}
	if (!hasInventoryItem(Chapter3::kItem3070Object)) {
		beginSecondarySpeechLine(16, 1);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.actorPath(SceneActorPose{586, 317, 5}, 0, false);
	sequence.refresh();
	if (!sequence.running())
		return;
	const Common::Array<uint8> &frames = bodyAssemblyFrames();
	ActionOverlaySpec assembly = overlay(kBodyChunk, kBodyStrip, frames.data(), frames.size());
	assembly.frameEvents.push_back(blockListFrameEvent(kBodyPatchStep, kBodyPatchChunk));
	ActionOverlaySpec settle = overlay(kBodySettleChunk, kBodySettleStrip, nullptr, 0);
	settle.repeatedFrame = 0;
	sequence.secondarySpeech(16, 2).actorReplacement(assembly).actorReplacement(settle);
	// A skip still assembles the body; a quit or a loaded game keeps the parts.
	if (!sequence.canFinalize())
		return;
	// The creature flag becomes 1 before the patch step; with it nonzero, the state rebuild
	// patches table chunks 18 and 17. The three parts are removed and the object stays.
	roomFlag(*this, Chapter3::kFlagCreature) = 1;
	sequence.framebufferPatch(kTableCode);
	for (uint8 item : {Chapter3::kItemBody1, Chapter3::kItemBody2, Chapter3::kItemBody3})
		removeInventoryItem(item);
	sequence.sound(kDoneSample, kEffectVolume);
}

void Scene3070::runBrainInstallation() {
	if (!hasInventoryItem(Chapter3::kItemBrain)) {
		dispatchGenericSceneAction(kSharedMissingItemAction);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.actorPath(SceneActorPose{549, 318, 5}, 0, false);
	sequence.refresh();
	if (!sequence.running())
		return;
	const Common::Array<uint8> &frames = brainInstallationFrames();
	sequence.actorReplacement(overlay(kBrainChunk, kBrainStrip, frames.data(), frames.size()));
	if (!sequence.canFinalize())
		return;
	roomFlag(*this, Chapter3::kFlagCreature) = 2;
	sequence.framebufferPatch(kTableCode);
	removeInventoryItem(Chapter3::kItemBrain);
	sequence.sound(kDoneSample, kEffectVolume).secondarySpeech(15, 0);
}

void Scene3070::addSerumIngredient(uint8 item, uint16 lineId, bool speakFirst, bool returnsItem8) {
	if (roomFlag(*this, Chapter3::kFlagSerumAllowed) == 0) {
		beginSecondarySpeechLine(17, 0);
		return;
	}
	if (!hasInventoryItem(item)) {
		dispatchGenericSceneAction(kSharedMissingItemAction);
		return;
	}
	BlockingSequence sequence(*this);
	if (speakFirst)
		sequence.secondarySpeech(lineId, 0);
	if (returnsItem8)
		sequence.actorReplacement(overlay(kSerumChunk, kSerumStrip, kSerumPourLongFrames, sizeof(kSerumPourLongFrames)));
	else
		sequence.actorReplacement(overlay(kSerumChunk, kSerumStrip, kSerumPourFrames, sizeof(kSerumPourFrames)));
	if (!sequence.canFinalize())
		return;
	uint8 &count = roomFlag(*this, Chapter3::kFlagSerumIngredients);
	// The count stops at kSerumComplete: at 4 it becomes 5, at 5 it stays 5.
	count = (uint8)MIN<uint32>(count + 1u, kSerumComplete);
	// Item 8 is added before the ingredient is removed.
	if (returnsItem8)
		addInventoryItem(Chapter3::kItemSerum8);
	removeInventoryItem(item);
	sequence.sound(kDoneSample, kEffectVolume);
	if (!speakFirst)
		sequence.secondarySpeech(lineId, 0);
}

void Scene3070::stopRevivalSounds() {
	soundPlayer(0).stop();
	soundPlayer(1).stop();
}

// Refusals are checked with the machine guard ahead of the serum. The creature and revival flags
// are read before the walk to the stand point and pick the opening line: 13/0 on a first try, 13/4
// when the brain is in and the revival flag is 1.
void Scene3070::runFrankensteinRevival() {
	if (refuseRevival(false))
		return;
	const uint8 creature = roomFlag(*this, Chapter3::kFlagCreature);
	const uint8 revival = roomFlag(*this, Chapter3::kFlagRevival);
	if (!walkActiveActorTo(kRevivalStandX, kRevivalStandY, 5, 0, false))
		return;
	if (revival == 0)
		beginSecondarySpeechLine(13, 0);
	else if (creature == 2 && revival == 1)
		beginSecondarySpeechLine(13, 4);
	if (roomInterrupted(*this))
		return;
	_engine->gameplayMusic().playMusicCue(kRevivalMusicCue, 100, false);

	BlockingSequence sequence(*this);
	ActionOverlaySpec start =
	    overlay(kRevivalStartChunk, kRevivalStartStrip, kRevivalStartFrames, sizeof(kRevivalStartFrames));
	start.frameEvents.push_back(sampleFrameEvent(kRevivalEventStep, 20, 100, false));
	start.frameEvents.push_back(ambientLoopEvent(kRevivalEventStep, 17, 50));
	start.frameEvents.push_back(blockListFrameEvent(kRevivalEventStep, kRevivalPatchChunk));
	// The path from the stand point to the revival target is the one customizeRouteFinal
	// recognises and gives facing 5 without a table edit.
	sequence.actorReplacement(start).actorPath(SceneActorPose{kRevivalTargetX, kRevivalTargetY, 1}, 0, false);
	sequence.refresh();
	// If the start strip or the walk ends the sequence, the sounds started at step 5 are stopped.
	if (!sequence.running()) {
		stopRevivalSounds();
		return;
	}
	// The 76-frame charge table is built once. The charge starts a looping sample at step 20 and
	// stops sound at step 60.
	static const Common::Array<uint8> charge = revivalChargeFrames();
	ActionOverlaySpec charging = overlay(kRevivalChargeChunk, kRevivalChargeStrip, charge.data(), charge.size());
	charging.frameEvents.push_back(sampleFrameEvent(20, 12, 25, true));
	charging.frameEvents.push_back(stopSoundFrameEvent(60));
	ActionOverlaySpec end = overlay(kRevivalEndChunk, kRevivalEndStrip, nullptr, 0);
	end.startFrame = kRevivalEndFirst;
	sequence.actorReplacement(charging).actorReplacement(end);
	// The curtain closes whether or not the sequence can finalize; only a finalized one moves to
	// the long machine-room state.
	runCurtainClearToBlack();
	if (sequence.canFinalize())
		setRoomState(*this, Chapter3::kStateMachineRoomLong);
	sequence.stopSound();
	soundPlayer(1).stop();
}

// Fills one 20-pixel ring per step, from the view's edges inward, over twelve steps (i = 0 to
// 220). At i = 220 the top band covers rows 220 to 240 and the bottom band rows 240 to 260,
// between x offsets 220 and 420, which closes the centre. A poll that asks to stop, or a leave
// request, cuts the loop short, but the palette is still zeroed so the view ends black. An empty
// framebuffer skips everything, the palette included.
void Scene3070::runCurtainClearToBlack() {
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	if (composite.empty())
		return;
	const int vx = _viewportX;
	for (int i = 0; i <= 220 && !_engine->leaveCurrentFlowRequested(); i += kBand) {
		const int left = vx + i, right = vx + kViewWidth - i;
		composite.fillRect(Common::Rect(left, i, right, i + kBand), 0);
		composite.fillRect(Common::Rect(left, kViewHeight - kBand - i, right, kViewHeight - i), 0);
		composite.fillRect(Common::Rect(left, i + kBand, left + kBand, kViewHeight - kBand - i), 0);
		composite.fillRect(Common::Rect(right - kBand, i + kBand, right, kViewHeight - kBand - i), 0);
		presentFrame(nullptr, nullptr, false);
		if (pollEvents(false))
			break;
	}
	for (byte &b : _surfaces.workingPalette)
		b = 0;
	invalidatePresentationPalette();
	presentFrame(nullptr, nullptr, false);
}

// Saves the composed picture, shows black, then copies back twelve growing boxes: k = 0 is 200 ×
// 40 around the centre (x offsets 220 to 420, rows 220 to 260), and k = 11 is the full 640 × 480
// view. A poll returning true ends it at once with true. Otherwise the whole picture is restored,
// and true means a quit or leave request. An empty framebuffer returns false at once.
bool Scene3070::runCurtainRevealFromBlack() {
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	if (composite.empty())
		return false;
	Graphics::ManagedSurface saved;
	saved.copyFrom(composite);
	composite.clear(0);
	presentFrame(nullptr, nullptr, false);
	const int vx = _viewportX;
	for (int k = 0; k < 12 && !_engine->leaveCurrentFlowRequested(); k++) {
		// The inside of each box was opened by the boxes before it.
		const Common::Rect box(vx + 220 - kBand * k, 220 - kBand * k, vx + 420 + kBand * k, 260 + kBand * k);
		composite.copyRectToSurface(saved, box.left, box.top, box);
		presentFrame(nullptr, nullptr, false);
		if (pollEvents(false))
			return true;
	}
	composite.copyFrom(saved);
	composite.markAllDirty();
	presentFrame(nullptr, nullptr, false);
	if (_engine->shouldQuit())
		return true;
	return _engine->leaveCurrentFlowRequested();
}

// Places the actor at the revival stand point and composes the room so the reveal has a picture to
// show; a true reveal skips the rest. The actor then walks to the table.
void Scene3070::runEntryFromOtherSide() {
	setActiveActorPose(kRevivalStandX, kRevivalStandY, 1, 0);
	drawPlayableComposite();
	if (runCurtainRevealFromBlack())
		return;
	runEntryPath(kRevivalStandX, kRevivalStandY, 1, 586, 317);
	setActiveActorPose(_activeActorX, _activeActorY, 5, _activeActorCel);
	// After a quit or a loaded game nothing more is said or written.
	if (roomInterrupted(*this))
		return;
	if (roomFlag(*this, Chapter3::kFlagRevival) != 0) {
		beginSecondarySpeechLine(13, 5);
		if (!roomInterrupted(*this))
			setRoomState(*this, Chapter3::kStateMachineRoomShort);
		return;
	}
	// The revival flag is set before the lines and the interlude, so it stays 1 even when they are
	// interrupted. Only the interlude-seen flag waits for an uninterrupted finish.
	roomFlag(*this, Chapter3::kFlagRevival) = 1;
	beginSecondarySpeechLine(13, 2);
	runInterludeCutscene();
	beginSecondarySpeechLine(13, 3);
	if (!roomInterrupted(*this))
		roomFlag(*this, Chapter3::kFlagInterludeSeen) = 1;
}

// Saves the palette and viewport for restoreRoom, which also rebuilds the room with code 0xFF.
// Music and revival sounds stop and the palette fades before the picture and palette chunks are
// loaded. If either load fails, the room is restored and faded back in without the interlude.
void Scene3070::runInterludeCutscene() {
	const Common::Array<byte> palette = _surfaces.workingPalette;
	const uint16 viewport = _viewportX, viewportMin = _viewportMinX, viewportMax = _viewportMaxX;
	auto restoreRoom = [&]() {
		applySceneStateToHotspotsAndPatches(0xFF);
		_surfaces.workingPalette = palette;
		_surfaces.rebuildPresentationPaletteRemapTable();
		invalidatePresentationPalette();
		_viewportX = viewport;
		_viewportMinX = viewportMin;
		_viewportMaxX = viewportMax;
		drawPlayableComposite();
	};
	_engine->gameplayMusic().stop();
	stopRevivalSounds();
	fadePaletteToBlack();

	Common::Array<byte> interludePalette;
	interludePalette.resize(kPaletteBytes);
	if (!loadFixedChunk(kInterludePictureChunk, _surfaces.baseFramebuffer, kInterludePictureBytes) ||
	    !loadFixedChunk(kInterludePaletteChunk, interludePalette, kPaletteBytes)) {
		restoreRoom();
		fadePaletteFromBlack();
		return;
	}
	_surfaces.workingPalette = interludePalette;
	_surfaces.rebuildPresentationPaletteRemapTable();
	invalidatePresentationPalette();
	_viewportX = _viewportMinX = _viewportMaxX = kInterludeViewport;
	// Setting _interludeActive makes the composite draw only the figures and pauses the ambient
	// audio.
	_interludeActive = true;
	setLayerDrawable(kLeftFigureLayer, true);
	setLayerDrawable(kRightFigureLayer, true);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, false);
	fadePaletteFromBlack();

	auto say = [this](const Speaker &speaker, uint16 text, uint8 variant) {
		beginPrimarySpeechLineWithAnimationGroup(text, variant, speaker.x, speaker.y, speaker.r, speaker.g, speaker.b,
		                                         speaker.group);
	};
	say(kLeftFigure, 33, 0);
	say(kRightFigure, 34, 0);
	// A wait that returns true ends the gesture early; the dialogue still goes on.
	for (uint32 i = 0; i < ARRAYSIZE(kTwoActorGestureLeftFrames); i++) {
		_layerStack.setLayerFrame(kLeftFigureLayer, kTwoActorGestureLeftFrames[i]);
		_layerStack.setLayerFrame(kRightFigureLayer, kTwoActorGestureRightFrames[i]);
		if (waitSceneMillis(kStepMillis, true))
			break;
	}
	// From here the figures' speech animation starts at frame 11.
	_interludeSecondPose = true;
	say(kLeftFigure, 33, 1);
	say(kRightFigure, 34, 1);
	for (uint8 f = 16; f <= 32; f++) {
		// The left figure has 27 frames, so from step 27 only the right one, with 33, keeps
		// moving.
		if (f < sizeof(kLeftFigureFrames))
			_layerStack.setLayerFrame(kLeftFigureLayer, f);
		_layerStack.setLayerFrame(kRightFigureLayer, f);
		if (waitSceneMillis(kStepMillis, true))
			break;
	}
	// The flags are cleared and the layers hidden before restoreRoom redraws the room.
	fadePaletteToBlack();
	_interludeActive = false;
	_interludeSecondPose = false;
	setLayerDrawable(kLeftFigureLayer, false);
	setLayerDrawable(kRightFigureLayer, false);
	restoreRoom();
	presentFrame(nullptr, nullptr, false);
	fadePaletteFromBlack();
}

// Walks to the table (start and target are the same point) and draws block list 23 into the base
// picture. It then shows the creature layer, which also hides the table foreground block and lets
// speech animate. The rise plays frames 0 to 48 and waits after the last one.
void Scene3070::runLateCutsceneBranch() {
	runEntryPath(586, 317, 5, 586, 317);
	drawArenaBlockList(*this, kEndOfChapterChunk, _surfaces.baseFramebuffer);
	_creatureLayerShown = true;
	setLayerDrawable(kCreatureLayer, true);
	if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kCreatureLayer)) {
		AnimationFrameRange rise;
		rise.firstFrame = 0;
		rise.lastFrame = kCreatureRiseLastFrame;
		rise.frameMillis = kStepMillis;
		rise.waitsAfterLastFrame = true;
		_animationPlayer.playInternal(layer->sprite, rise, false);
	}
	auto creatureSays = [this](uint8 variant) {
		beginPrimarySpeechLineWithAnimationGroup(13, variant, kCreature.x, kCreature.y, kCreature.r, kCreature.g,
		                                         kCreature.b, kCreature.group);
	};
	// The creature's lines animate layer 2 from talk frame 49; the actor's replies come between
	// them.
	creatureSays(6);
	beginSecondarySpeechLine(13, 7);
	creatureSays(8);
	creatureSays(9);
	beginSecondarySpeechLine(13, 10);
	// A game loaded meanwhile is not thrown to the chapter's end.
	if (roomInterrupted(*this))
		return;
	// Scene 9140 is set to play three times and then go to the after-chapter state. The room state
	// moves to the end cut-scene, and the chapter flags are set before the curtain closes.
	GameplayState &state = _engine->gameplayState();
	roomFlag(*this, Chapter3::kFlagChapter6Gate) = 0;
	state.scene9140PlayCount = 3;
	state.scene9140NextState = Chapter3::kStateAfterChapter;
	setRoomState(*this, Chapter3::kStateChapterEndCutScene);
	roomFlag(*this, Chapter3::kFlagChapter3Ended) = 1;
	roomFlag(*this, Chapter3::kFlagRevival) = 2;
	roomFlag(*this, Chapter3::kFlagChapter6Arrival) = 1;
	runCurtainClearToBlack();
}

} // namespace Velmora
