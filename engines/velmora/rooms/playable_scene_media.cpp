/*
 * Gives the scene its current owner's inventory checks, full-screen inventory media (still
 * pictures and the Ziv tape recording) and the travel map entry points. Full-screen media always
 * follows one order. installFullscreenInventoryMedia saves the framebuffer, palette and viewport
 * and silences every audio source. The play callback then runs its own poll-and-delay loop. Last,
 * restoreFullscreenInventoryMedia puts the saved state back and presents it. The tape plays each
 * kTapeLines entry in turn as a subtitled speech cue over a reel animation. The frame counter and
 * timer of that animation carry over from one line to the next. The travel helpers edit gameplay
 * state slots and hand drawing over to TravelScreen.
 */
#include "rooms/playable_scene.h"

#include "backend/system.h"
#include "common/events.h"
#include "common/util.h"

#include "rooms/inventory_media.h"
#include "scene_table.h"
#include "scenes/travel_screen.h"
#include "speech_overlay.h"
#include "velmora.h"

#include <functional>

namespace Velmora {

namespace {

// Sleep between event polls in the media loops, short enough that a key press is noticed at once.
const uint32 kMediaSliceMillis = 10;
const uint32 kReelFrameMillis = 100;
const uint8 kTapeSubtitleColour = 251;
const int kTapeSpeakerX = 320;
const int kTapeSpeakerY = 100;
// A voiced tape line stays on screen at least this long, even when its sample is shorter; a 400 ms
// sample holds for 750 ms.
const uint32 kMinSampleLineMillis = 750;
// A silent tape line lasts 1100 ms per wrapped subtitle line, but never less than
// kMinSubtitleLineMillis: one line gives 1200 ms, three give 3300 ms.
const uint32 kMillisPerSubtitleLine = 1100;
const uint32 kMinSubtitleLineMillis = 1200;

// One tape cue: the static speech group and line to look up, plus the subtitle colour handed to
// setPaletteEntry6Bit, so each component is at most 63.
struct TapeLine {
	uint16 group;
	uint8 line;
	uint8 rgb[3];
};

const TapeLine kTapeLines[] = {{231, 0, {32, 0, 63}}, {81, 1, {63, 40, 50}}, {81, 2, {63, 0, 0}},
                               {81, 3, {63, 40, 50}}, {81, 4, {32, 0, 63}}, {81, 5, {63, 63, 0}},
                               {81, 6, {63, 0, 0}},   {81, 7, {63, 63, 0}}, {81, 8, {63, 0, 0}}};

// Auto-repeat is ignored, so holding Enter or Space advances one line, not a run of them.
bool isAdvanceKey(const Common::Event &event) {
	return !event.kbdRepeat &&
	       (event.kbd.keycode == Common::KEYCODE_RETURN || event.kbd.keycode == Common::KEYCODE_KP_ENTER ||
	        event.kbd.keycode == Common::KEYCODE_SPACE);
}

} // namespace

// --- The current owner's inventory ------------------------------------------------------

bool PlayableScene::hasInventoryItem(uint8 item) const {
	const GameplayState &state = _engine->gameplayState();
	// The owner must be at most kOwnerRaz and the item id must lie in 1..kInventoryMaxItemId; item
	// 0 is never reported as held.
	return state.inventoryOwner <= kOwnerRaz && item != 0 && item <= kInventoryMaxItemId &&
	       state.holdsInventoryItem(state.inventoryOwner, item);
}

void PlayableScene::addInventoryItem(uint8 item) {
	GameplayState &state = _engine->gameplayState();
	// When the current owner is past kOwnerRaz, the change is dropped without a word.
	if (state.inventoryOwner <= kOwnerRaz)
		state.addInventoryItem(state.inventoryOwner, item);
}

void PlayableScene::removeInventoryItem(uint8 item) {
	GameplayState &state = _engine->gameplayState();
	if (state.inventoryOwner <= kOwnerRaz)
		state.removeInventoryItem(state.inventoryOwner, item);
}

// --- Full-screen media ------------------------------------------------------------------

void PlayableScene::installFullscreenInventoryMedia(const InventoryMediaPlayer &media,
                                                    Graphics::ManagedSurface &savedFrame,
                                                    Common::Array<byte> &savedPalette, uint16 &savedViewportX) {
	// The three outputs must be handed unchanged to restoreFullscreenInventoryMedia, which is the
	// only thing that brings the room back.
	savedFrame.copyFrom(_surfaces.sceneFramebuffer);
	savedPalette = _surfaces.workingPalette;
	savedViewportX = _viewportX;

	// Music, dialogue speech, realtime speech, every sound bank player and the resident effects
	// all stop, so nothing from the room sounds over the media.
	_engine->gameplayMusic().stop();
	_speech.player.stop();
	finishRealtimeSpeech(false);
	_realtimeSpeechPlayer.stop();
	for (SoundBank0Player &player : _soundPlayers)
		player.stop();
	_residentEffects.stop();
	_speech.clearAllOverlays();
	// Clearing the skip flags keeps a key press made before the media from dismissing it at once.
	_skipRequested = false;
	_stepAdvanceRequested = false;

	showFullscreenInventoryPicture(media);
	// The media's own palette replaces the working palette. Marking the presentation palette dirty
	// makes the next present upload it.
	_surfaces.workingPalette = media.palette;
	_viewportX = 0;
	_surfaces.presentationPalette.markAllDirty();
}

void PlayableScene::showFullscreenInventoryPicture(const InventoryMediaPlayer &media) {
	Graphics::ManagedSurface &framebuffer = _surfaces.sceneFramebuffer;
	// The picture is copied to the origin. The tape loop calls this again after each
	// drawZivTapeFrame, so the framebuffer picks up the current reel frame.
	framebuffer.copyRectToSurface(media.picture.surface, 0, 0, media.picture.surface.getBounds());
	framebuffer.markAllDirty();
}

void PlayableScene::restoreFullscreenInventoryMedia(const Graphics::ManagedSurface &savedFrame,
                                                    const Common::Array<byte> &savedPalette, uint16 savedViewportX) {
	_surfaces.sceneFramebuffer.copyRectToSurface(savedFrame, 0, 0, savedFrame.getBounds());
	_surfaces.sceneFramebuffer.markAllDirty();
	_surfaces.workingPalette = savedPalette;
	_viewportX = savedViewportX;
	_skipRequested = false;
	_stepAdvanceRequested = false;
	_surfaces.presentationPalette.markAllDirty();
	// Presents at once, so the room is visible again before the caller goes on.
	presentFrame(nullptr, nullptr, false);
}

// Returns true only when the host flow must end. Escape, Enter, Space or a mouse button sets
// dismissed, and only Enter or Space also sets _stepAdvanceRequested. All other events go to
// handleHostFlowEvent. dismissed is never reset here.
bool PlayableScene::pollFullscreenMediaEvents(bool &dismissed) {
	Common::EventManager *events = g_system->getEventManager();
	Common::Event event;
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::EVENT_KEYDOWN:
			if (event.kbd.keycode == Common::KEYCODE_ESCAPE) {
				dismissed = true;
			} else if (isAdvanceKey(event)) {
				_stepAdvanceRequested = true;
				dismissed = true;
			}
			break;
		case Common::EVENT_LBUTTONDOWN:
		case Common::EVENT_RBUTTONDOWN:
			dismissed = true;
			break;
		default:
			if (handleHostFlowEvent(event, true))
				return true;
			break;
		}
	}
	return _engine->shouldLeaveCurrentFlow();
}

// Returns true whenever play ran. Install, present, play and restore always run in this order, so
// the room is restored however the callback ends.
bool PlayableScene::showFullscreenMedia(const InventoryMediaPlayer &media, const std::function<void()> &play) {
	Graphics::ManagedSurface savedFrame;
	Common::Array<byte> savedPalette;
	uint16 savedViewportX = 0;
	installFullscreenInventoryMedia(media, savedFrame, savedPalette, savedViewportX);
	presentFrame(nullptr, nullptr, false);
	play();
	restoreFullscreenInventoryMedia(savedFrame, savedPalette, savedViewportX);
	return true;
}

bool PlayableScene::showInventoryMedia(InventoryMediaId id) {
	InventoryMediaPlayer media;
	// A picture that fails to load returns false before the screen or the audio is touched.
	if (!media.loadStill(id))
		return false;
	return showFullscreenMedia(media, [this] {
		bool dismissed = false;
		// The still stays up until a dismiss input arrives, the flow is left, or the host asks to
		// leave during polling.
		while (!dismissed && !_engine->shouldLeaveCurrentFlow() && !pollFullscreenMediaEvents(dismissed)) {
			if (!dismissed)
				g_system->delayMillis(kMediaSliceMillis);
		}
	});
}

bool PlayableScene::playZivTapeRecording() {
	InventoryMediaPlayer media;
	if (!media.loadZivTape())
		return false;
	return showFullscreenMedia(media, [this, &media] {
		// Declared outside the per-line calls, so the reel keeps its position and part-frame time
		// across tape lines.
		uint8 frame = 0;
		uint32 frameMs = 0;
		for (const TapeLine &line : kTapeLines) {
			// A true result from runZivTapeSpeechLine means dismissal or leaving, and ends the
			// whole tape. False goes on to the next entry.
			if (_engine->shouldLeaveCurrentFlow() || runZivTapeSpeechLine(media, line.group, line.line, line.rgb[0],
			                                                              line.rgb[1], line.rgb[2], frame, frameMs))
				break;
		}
		_realtimeSpeechPlayer.stop();
		_speech.clearAllOverlays();
	});
}

// Returns true to end the whole tape: Escape, a click or leaving the flow. Returns false when the
// cue is missing, on quit, or when every part ran out or was advanced with Enter or Space.
bool PlayableScene::runZivTapeSpeechLine(InventoryMediaPlayer &media, uint16 group, uint8 line, uint8 red,
                                         uint8 green, uint8 blue, uint8 &frame, uint32 &frameMs) {
	uint16 record = 0, sample = 0;
	uint8 count = 0;
	if (!_textStore.getStaticSpeechCue(group, line, record, count, sample))
		return false;
	SpeechOverlay &overlay = _speech.primaryOverlay;
	// A cue with a part count of 0 still plays one part.
	for (uint32 i = 0; i < MAX<uint32>(count, 1); ++i) {
		if (_engine->shouldQuit())
			return false;
		const Common::String text = _textStore.largeTextRecord((uint16)(record + i));
		if (text.empty())
			continue;
		setPaletteEntry6Bit(kTapeSubtitleColour, red, green, blue);
		overlay.visible = true;
		overlay.colour = kTapeSubtitleColour;
		// The wrap column is 320 minus the viewport, or 10 once the viewport is at or past 320.
		// After install the viewport is 0, so the column is 320.
		wrapSpeechOverlayText(text, _viewportX >= kTapeSpeakerX ? 10 : kTapeSpeakerX - _viewportX, overlay.lines,
		                      kSpeechOverlayWrapEdgeScaled);
		layoutSpeechOverlay(overlay, _engine->font(), kTapeSpeakerX, kTapeSpeakerY, _viewportX);

		const uint16 lineSample = (uint16)(sample + i);
		uint32 minimumMs;
		// The line is voiced only when both the base and the per-part sample ids are non-zero and
		// playback starts. Otherwise it is timed by its wrapped line count.
		if (sample != 0 && lineSample != 0 && _realtimeSpeechPlayer.playSample(lineSample, 100, false, nullptr, 0))
			minimumMs = MAX(_realtimeSpeechPlayer.lastSampleDurationMillis(), kMinSampleLineMillis);
		else
			minimumMs = MAX<uint32>(kMillisPerSubtitleLine * overlay.lines.size(), kMinSubtitleLineMillis);

		const uint32 start = g_system->getMillis();
		uint32 last = start;
		presentFrame(nullptr, nullptr, false);
		bool dismissed = false;
		for (;;) {
			if (_engine->shouldLeaveCurrentFlow() || pollFullscreenMediaEvents(dismissed) || dismissed)
				break;
			// Both conditions must hold: the sample has finished and the minimum time has passed.
			if (!_realtimeSpeechPlayer.isPlaying() && g_system->getMillis() - start >= minimumMs)
				break;
			g_system->delayMillis(kMediaSliceMillis);
			const uint32 now = g_system->getMillis();
			// Elapsed time is capped at kMaxElapsedMillis so a stall can't spin the reel. With
			// frameMs at 0, a 250 ms gap draws two frames and leaves 50 ms over.
			frameMs += MIN(now - last, GameplayLoop::kMaxElapsedMillis);
			last = now;
			while (frameMs >= kReelFrameMillis) {
				frameMs -= kReelFrameMillis;
				media.drawZivTapeFrame(frame);
				frame = (uint8)((frame + 1) % InventoryMediaPlayer::kReelFrames);
			}
			showFullscreenInventoryPicture(media);
			presentFrame(nullptr, nullptr, false);
		}

		_realtimeSpeechPlayer.stop();
		SpeechController::clearOverlay(overlay);
		// Enter or Space ends only this part. The flags are cleared and the next part of the same
		// cue plays.
		if (dismissed && _stepAdvanceRequested) {
			_stepAdvanceRequested = false;
			_skipRequested = false;
			continue;
		}
		if (dismissed || _engine->shouldLeaveCurrentFlow())
			return true;
	}
	return false;
}

// --- The travel map ----------------------------------------------------------------------

void PlayableScene::requestTravelScreenSelection(uint8 fromChapter) {
	// The pose is synced only while the gameplay state still belongs to this scene. Then the start
	// chapter is stored and gameplayState is set to 0xFFFF with no saved pose, which starts the
	// selection.
	GameplayState &state = _engine->gameplayState();
	if (isGameplayStateInScene(_entryState, state.gameplayState))
		syncActiveActorPoseToGameState();
	state.sceneFlags[kFlagTripStartChapter] = fromChapter;
	state.gameplayState = 0xFFFF;
	state.hasSavedActorPose = false;
}

bool PlayableScene::unlockTravelDestination(uint8 destination) {
	// Returns false for an out-of-range destination, for one already present in the first
	// kTravelDestinationSlotCount slots, and when no free slot is left.
	uint8 *slots = _engine->gameplayState().travelDestinationSlots();
	if (destination >= TravelScreen::kDestinationCount)
		return false;
	for (uint8 slot = 0; slot < kTravelDestinationSlotCount; ++slot) {
		if (slots[slot] == destination)
			return false;
	}
	// Slots 0 and 1 are never filled here. The search for a free slot starts at index 2.
	uint8 slot = 2;
	while (slot < TravelScreen::kSlotCount && slots[slot] != kNoTravelDestination)
		++slot;
	if (slot == TravelScreen::kSlotCount)
		return false;
	slots[slot] = destination;
	// Sample 1 on the first sound player goes with the unlock transition shown for the chosen
	// slot.
	_soundPlayers[0].playSample(1, 100, false);
	TravelScreen screen(_engine);
	screen.showUnlockTransition(slot);
	// The room is redrawn with a refreshed palette only when the flow goes on. A leave request
	// leaves the screen as it is.
	if (!_engine->shouldLeaveCurrentFlow()) {
		invalidatePresentationPalette();
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
	}
	return true;
}

void PlayableScene::showTravelScreenViewer() {
	// Realtime speech is stopped before the viewer takes over the screen.
	_realtimeSpeechPlayer.stop();
	finishRealtimeSpeech(false);
	TravelScreen screen(_engine);
	if (screen.showViewer() && !_engine->shouldLeaveCurrentFlow()) {
		invalidatePresentationPalette();
		presentFrame(nullptr, nullptr, true);
	}
}

} // namespace Velmora
