// The hub's switch panel: the dimmed room with the panel over it, six lever
// positions and a close region on a click mask, the hand's lever animation
// and the label of the chosen station.

#include "chapter5/scene5010.h"

#include "common/events.h"
#include "backend/system.h"

#include "chapter5/chapter5_state.h"
#include "cursor.h"
#include "font.h"
#include "game_strings.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

namespace C5 = Chapter5;

// Panel chunks in order: the click mask, the hand strips for lever A and lever B, the panel image,
// and the still lever images. Lever A's position p uses chunk 21 + p and lever B's uses 24 + p.
const uint32 kClickMaskChunk = 17;
const uint32 kLeverStripChunks[] = {18, 19};
const uint16 kLeverStripImages = 66;
const uint32 kPanelChunk = 20;
const uint32 kLeverStillChunks[] = {21, 24}; ///< + position

// The mask holds one byte per pixel, row after row, 1024 wide. Values 1 to 3 are lever A's
// positions 0 to 2, values 4 to 6 are lever B's, 7 closes the panel, and anything else is ignored.
const uint32 kMaskWidth = 1024;
const uint32 kMaskHeight = 480;
const uint8 kMaskClose = 7;
const uint8 kLeverAFirstRegion = 1;
const uint8 kLeverBFirstRegion = 4;
const uint8 kLastLeverRegion = 6;

const uint32 kPanelTickMillis = 10;
const uint32 kLeverStepMillis = 20;
const uint16 kLeverSample = 36;
const uint8 kLeverVolume = 15;

// These hooks fire at the grab and release steps of a lever move; handleAnimationFrameHook reacts
// to them.
const uint8 kGrabHook = 1;
const uint8 kReleaseHook = 2;

// The hand's strip: images 0..34 the hand (34 at rest), 35..65 the lever held.
const uint8 kHandRestImage = 34;
// Indexed by lever position: how many images the hand counts down from 34 to reach that position,
// the held-lever image there, and the image where the hand's return to 34 starts.
const uint8 kReachLength[3] = {35, 19, 5};
const uint8 kLeverImage[3] = {35, 50, 65};
const uint8 kReleaseImage[3] = {0, 15, 30};
const uint8 kGrabRepeats = 7;
const uint8 kTugSteps = 5;
const uint8 kHoldRepeats = 6;

const uint8 kLabelColour = 252;
const int kLabelCentreX = 218;
const int kLabelY = 396;
const uint32 kVisibleWidth = 640;
const char *const kUnknownStation = "???";

} // namespace

// Builds the move as rest, reach, hold, a tug and back, the sweep, a tug back from the target and
// return, a hold, then the release. Example for 0 to 1: 34, then 34 down to 0 (grab step 36), 35
// seven times, 36..40, 39..35, 36..50, 49..45, 46..50, 50 six times (release step 84), then
// 15..34, 104 frames in all.
SwitchPanelMove buildSwitchPanelAnimation(uint8 from, uint8 to) {
	SwitchPanelMove move;
	if (from > 2 || to > 2 || from == to)
		return move;
	Common::Array<uint8> &f = move.frames;
	const int d = to > from ? 1 : -1;
	const int leverFrom = kLeverImage[from], leverTo = kLeverImage[to];
	f.push_back(kHandRestImage);
	for (int image = kHandRestImage, n = 0; n < kReachLength[from]; image--, n++)
		f.push_back((uint8)image);
	move.grabStep = f.size();
	for (uint8 n = 0; n < kGrabRepeats; n++)
		f.push_back((uint8)leverFrom);
	for (int k = 1; k <= kTugSteps; k++)
		f.push_back((uint8)(leverFrom + k * d));
	for (int k = kTugSteps - 1; k >= 0; k--)
		f.push_back((uint8)(leverFrom + k * d));
	// The loop stops one image past the target, so the sweep ends on the target's image; for 2 to
	// 0 every run counts down from 65 instead.
	for (int image = leverFrom + d; image != leverTo + d; image += d)
		f.push_back((uint8)image);
	for (int k = 1; k <= kTugSteps; k++)
		f.push_back((uint8)(leverTo - k * d));
	for (int k = kTugSteps - 1; k >= 0; k--)
		f.push_back((uint8)(leverTo - k * d));
	for (uint8 n = 0; n < kHoldRepeats; n++)
		f.push_back((uint8)leverTo);
	move.releaseStep = f.size();
	for (int image = kReleaseImage[to]; image <= kHandRestImage; image++)
		f.push_back((uint8)image);
	return move;
}

// Shows the panel over the room, then ticks every 10 ms until it is closed or abandoned; lever
// moves run inside event polling. Only a normal close marks the panel used and rebuilds with code
// 3.
void Scene5010::runSwitchPanel() {
	_movingLever = 0;
	_switchPanelVisible = true;
	_leverImageVisible = true;
	// The shown positions are the flags clamped to 2, which keeps lever A's still image within
	// chunks 21 to 23.
	_panelLeverA = MIN<uint8>(storyFlag(C5::kFlagLeverA), 2);
	_panelLeverB = MIN<uint8>(storyFlag(C5::kFlagLeverB), 2);
	clearSceneLayer(kHandLayer);
	presentRoomFrame();

	VelmoraCursor &cursor = _engine->cursor();
	cursor.enterInteractiveMode();
	cursor.updatePosition(g_system->getEventManager()->getMousePos());
	g_system->updateScreen();
	bool closeRequested = false, abandoned = false;
	while (!closeRequested) {
		if (_engine->shouldLeaveCurrentFlow() || pollSwitchPanelEvent(closeRequested)) {
			abandoned = true;
			break;
		}
		cursor.advance(kPanelTickMillis);
		g_system->updateScreen();
		updateAmbientAudioAndMusicCues(kPanelTickMillis);
		g_system->delayMillis(kPanelTickMillis);
	}
	cursor.leaveInteractiveMode();
	_switchPanelVisible = false;
	clearSceneLayer(kHandLayer);
	if (abandoned)
		return;
	roomFlag(*this, C5::kFlagSwitchPanelUsed) = 1;
	applySceneStateToHotspotsAndPatches(3);
	presentRoomFrame();
}

// Drains every queued event. Returns true on quit, on a launcher return, when the main menu asks
// to leave, or on a leave request after any event; a close request does not stop the draining.
// Enter, keypad Enter and Space act as a left click, but not on key repeat.
bool Scene5010::pollSwitchPanelEvent(bool &closeRequested) {
	VelmoraCursor &cursor = _engine->cursor();
	Common::Event event;
	while (g_system->getEventManager()->pollEvent(event)) {
		switch (event.type) {
		case Common::EVENT_KEYDOWN:
			if (event.kbd.keycode == Common::KEYCODE_ESCAPE)
				closeRequested = true;
			else if (!event.kbdRepeat &&
			         (event.kbd.keycode == Common::KEYCODE_RETURN || event.kbd.keycode == Common::KEYCODE_KP_ENTER ||
			          event.kbd.keycode == Common::KEYCODE_SPACE))
				switchPanelClick(closeRequested);
			break;
		case Common::EVENT_MOUSEMOVE:
			cursor.updatePosition(event.mouse);
			break;
		case Common::EVENT_LBUTTONDOWN:
			cursor.updatePosition(g_system->getEventManager()->getMousePos());
			switchPanelClick(closeRequested);
			break;
		case Common::EVENT_RBUTTONDOWN:
			closeRequested = true;
			break;
		case Common::EVENT_QUIT:
		case Common::EVENT_RETURN_TO_LAUNCHER:
			_engine->quitGame();
			return true;
		case Common::EVENT_MAINMENU:
			_engine->openMainMenuDialog();
			if (_engine->leaveCurrentFlowRequested())
				return true;
			// After the dialog, the palette is marked for resending and the room is redrawn.
			invalidatePresentationPalette();
			presentRoomFrame();
			cursor.updatePosition(g_system->getEventManager()->getMousePos());
			break;
		default:
			break;
		}
		// A lever move may have ended in a quit or a loaded game.
		if (_engine->shouldLeaveCurrentFlow())
			return true;
	}
	return false;
}

// The cursor leaves interactive mode while the blocking lever animation runs and stays out if the
// room is interrupted. runSwitchPanel still leaves interactive mode on exit.
void Scene5010::switchPanelClick(bool &closeRequested) {
	VelmoraCursor &cursor = _engine->cursor();
	const uint8 region = switchPanelMaskPixelAt(cursor.mouseX(), cursor.mouseY());
	if (region == kMaskClose) {
		closeRequested = true;
		return;
	}
	if (region < kLeverAFirstRegion || region > kLastLeverRegion)
		return;
	cursor.leaveInteractiveMode();
	handleSwitchPanelChoice(region);
	if (roomInterrupted(*this))
		return;
	cursor.enterInteractiveMode();
	cursor.updatePosition(g_system->getEventManager()->getMousePos());
	g_system->updateScreen();
}

// Returns 0 for a missing mask, for negative or off-mask points, and for bytes past the chunk or
// the arena. Example: with zero viewport offsets, the point (10, 2) reads byte 10 + 1024 × 2 =
// 2058 of the mask.
uint8 Scene5010::switchPanelMaskPixelAt(int x, int y) const {
	if (!_resources.chunkTable.isValidChunk(kClickMaskChunk) || x < 0 || y < 0)
		return 0;
	const uint32 rx = (uint32)x + viewportXOffset(), ry = (uint32)y + viewportYOffset();
	const uint32 at = rx + kMaskWidth * ry;
	if (rx >= kMaskWidth || ry >= kMaskHeight || at >= _resources.slotSize(kClickMaskChunk))
		return 0;
	const uint32 offset = _resources.slotOffset(kClickMaskChunk) + at;
	return offset < _resources.arena.size() ? _resources.arena[offset] : 0;
}

// Regions 1 to 3 move lever A to positions 0 to 2, and regions 4 to 6 do the same for lever B;
// region 5 moves lever B to 1. Choosing the current position does nothing.
void Scene5010::handleSwitchPanelChoice(uint8 region) {
	if (region < kLeverAFirstRegion || region > kLastLeverRegion)
		return;
	const bool leverA = region < kLeverBFirstRegion;
	const uint16 leverFlag = leverA ? C5::kFlagLeverA : C5::kFlagLeverB;
	const uint8 target = (uint8)(region - (leverA ? kLeverAFirstRegion : kLeverBFirstRegion));
	const uint8 current = MIN<uint8>(storyFlag(leverFlag), 2);
	if (target == current)
		return;
	_movingLever = leverA ? 1 : 2;
	_moveTarget = target;
	_leverImageVisible = true;

	const SwitchPanelMove move = buildSwitchPanelAnimation(current, target);
	AnimationFrameRange range;
	// Playback starts at frame 1, skipping the leading rest image. At both the grab and release
	// steps, the lever sample plays at volume 15 and the matching hook fires.
	range.firstFrame = 1;
	range.lastFrame = move.frames.size() - 1;
	range.frameMillis = kLeverStepMillis;
	range.allowSkip = false;
	range.waitsAfterLastFrame = true;
	range.events.push_back(sampleFrameEvent((int32)move.grabStep, kLeverSample, kLeverVolume, false));
	range.events.push_back(hookFrameEvent((int32)move.grabStep, kGrabHook));
	range.events.push_back(sampleFrameEvent((int32)move.releaseStep, kLeverSample, kLeverVolume, false));
	range.events.push_back(hookFrameEvent((int32)move.releaseStep, kReleaseHook));
	BlockingSequence sequence(*this);
	sequence.resourceLayerFrames(kHandLayer, kLeverStripChunks[leverA ? 0 : 1], kLeverStripImages,
	                             move.frames.data(), move.frames.size(), range, true);
	// The flag changes only when the move finishes. The shown positions are then re-read from the
	// flags, so an interrupted move snaps back even after the release hook has moved the image.
	if (!roomInterrupted(*this))
		roomFlag(*this, leverFlag) = target;

	_movingLever = 0;
	_leverImageVisible = true;
	_panelLeverA = MIN<uint8>(storyFlag(C5::kFlagLeverA), 2);
	_panelLeverB = MIN<uint8>(storyFlag(C5::kFlagLeverB), 2);
	initializeSwitchLayer();
	presentRoomFrame();
}

// Between grab and release, the moving lever's still image is hidden because the hand strip shows
// the held lever. The release hook moves that lever's shown position to the target.
void Scene5010::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	if (hook == kGrabHook) {
		_leverImageVisible = false;
	} else if (hook == kReleaseHook) {
		(_movingLever == 1 ? _panelLeverA : _panelLeverB) = _moveTarget;
		_leverImageVisible = true;
	}
}

// Each of the 640 visible columns of every row goes through the 256-entry remap table. The remap
// is skipped when the table is short or the scene is narrower than the view.
void Scene5010::drawSwitchPanelOverlay() {
	Graphics::ManagedSurface &scene = _surfaces.sceneFramebuffer;
	const Common::Array<byte> &remap = _surfaces.presentationRemapTable;
	if (remap.size() >= 256 && scene.w >= (int)(_viewportX + kVisibleWidth)) {
		for (int y = 0; y < scene.h; y++) {
			byte *row = (byte *)scene.getBasePtr(_viewportX, y);
			for (uint32 x = 0; x < kVisibleWidth; x++)
				row[x] = remap[row[x]];
		}
		scene.markAllDirty();
	}
	drawArenaBlockList(*this, kPanelChunk, scene);
	if (_movingLever != 1 || _leverImageVisible)
		drawArenaBlockList(*this, kLeverStillChunks[0] + _panelLeverA, scene);
	if (_movingLever != 2 || _leverImageVisible)
		drawArenaBlockList(*this, kLeverStillChunks[1] + _panelLeverB, scene);
	drawSceneLayer(kHandLayer);
	drawMineDestinationLabel();
}

Common::String Scene5010::mineDestinationLabel() const {
	const GameplayState &state = _engine->gameplayState();
	const uint16 destination = C5::mineDestination(state, (uint8)(3 * _panelLeverA + _panelLeverB));
	if (!storyFlag(C5::kFlagDestinationsFilled) || !C5::isMineStation(destination))
		return kUnknownStation;
	const uint32 station = (destination - C5::kFirstStation) / 10;
	const char *label = _engine->gameStrings().mineDestination[station];
	if (!(state.mineStationVisitMask() & (1u << station)) || !label)
		return kUnknownStation;
	return label;
}

// Drawn only with restored content enabled, at least one station visited, a loaded font and no
// lever moving. Palette entry 252 is set to full white before the text is drawn.
void Scene5010::drawMineDestinationLabel() {
	VelmoraFont *font = _engine->font();
	if (!_engine->restoredContentEnabled() || _engine->gameplayState().mineStationVisitMask() == 0 || !font ||
	    !font->isLoaded() || _movingLever != 0)
		return;
	const Common::String text = mineDestinationLabel();
	font->shadowColor = 0;
	setPaletteEntry6Bit(kLabelColour, 63, 63, 63);
	const int width = font->getStringWidth(text);
	// The text is centred on x 218 in a box of width + 2, pushed right to stay 2 pixels inside the
	// viewport. Example: a width of 40 gives x 197, or 202 when the viewport x is 200.
	const int x = MAX<int>(kLabelCentreX - (width + 2) / 2, _viewportX + 2);
	font->drawString(&_surfaces.sceneFramebuffer, text, x, kLabelY, width + 2, kLabelColour, Graphics::kTextAlignCenter,
	                 0, false, true);
}

} // namespace Velmora
