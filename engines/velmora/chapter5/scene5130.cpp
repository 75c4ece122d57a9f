/*
 * Loads room 5130's resources, plays its opening animation and hands control to the drink mixer
 * loop, then fades out and stops audio. load() reads the archive's fixed chunks, patches the actor
 * palette from a second file, fills an arena with the layer images and expands a per-pixel action
 * region buffer. resetMixer() must run before any frame is composed, because it rebuilds the layer
 * stack that composeFrame() draws along with the scrolling drink strip. Every wait loop calls
 * advanceFrameTimers(), which moves speech through its parts and sometimes starts a music cue,
 * while pollEvents() turns clicks and keys into actions, skips or a leave request.
 */
#include "chapter5/scene5130.h"

#include "backend/system.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/events.h"
#include "common/file.h"
#include "common/textconsole.h"

#include "debug_channels.h"
#include "font.h"
#include "gameplay_state.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.E13";
const char *const kResource000 = "RESOURCE.000";
const char *const kSoundBank = "RESOURCE.S05";
const char *const kMusicArchive = "RESOURCE.M05";
const char *const kStageTextFile = "RESOURCE.003";
const uint32 kStage = 512;
// Chunks 0 to 3 are loaded one by one; chunks 4 to 10 go into the arena.
const uint32 kChunkCount = 11;
const uint32 kFirstArenaChunk = 4;
const uint32 kLastArenaChunk = 10;
// The drink strip is also the last arena chunk, so composeFrame() reads it out of the arena.
const uint32 kDrinkStripChunk = 10;
const uint32 kActionMapBytes = 512;

// Holds a little-endian 32-bit offset to the actor palette; the 144 bytes found there fill 48
// colours from colour 208 to 255.
const uint32 kActorPaletteOffsetAt = 205;
const uint32 kActorPaletteFirstColour = 208;
const uint32 kActorPaletteBytes = 144;

const uint8 kSubtitleColour = 251;
const uint8 kCaptionColour = 252;
// At load, the caption colour takes this colour's RGB after the actor palette has been patched, so
// it copies the patched value.
const uint8 kCaptionSourceColour = 242;
// Colour components run from 0 to 63, the top level the fades also use.
const uint8 kWhiteColour = 253;
const int kSubtitleAnchorX = 320;

const uint32 kFrameMillis = 10;
const uint32 kMusicCheckMillis = 250;
const uint8 kFirstMusicCue = 11;
const uint8 kMusicCueSpread = 4;
const uint8 kMusicChance = 49;
const uint8 kVolume = 100;

const uint16 kOpeningSample = 35;
const uint8 kEffectVolume = 50;
const uint32 kOpeningFrameMillis = 40;
const uint8 kOpeningLastFrame = 57;

const int kDrinkStripX = 266;
const int kDrinkStripY = 118;

const uint16 kFlagMixResult = 372;

// Each frame map lists the image shown at each step of its layer; each map starts and ends on the
// same image, and the runs of 9 hold one image for several steps.
const uint8 kTapFrames[29] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 10, 11, 12, 13, 14, 15, 0};
const uint8 kSelectorFrames[14] = {13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
const uint8 kPourFrames[27] = {5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 10, 11, 12, 13, 5};

// Fills all 99 entries: 10 passes of the 8-entry swirl make 80, then one 18, then images 1 to 18;
// every value stays within the 19 images of the mixing layer.
struct MixingFrames {
	uint8 frames[99];
	MixingFrames() {
		const uint8 swirl[8] = {18, 17, 16, 17, 18, 0, 1, 0};
		uint32 n = 0;
		for (int i = 0; i < 10; i++)
			for (uint8 f : swirl)
				frames[n++] = f;
		frames[n++] = 18;
		for (uint8 f = 1; f <= 18; f++)
			frames[n++] = f;
	}
};
const MixingFrames kMixingFrames;

// One row per layer; chunk names the arena slot, images its image count, map an optional frame
// map, and visible how it starts.
struct LayerRow {
	uint32 chunk;
	uint16 images;
	const uint8 *map;
	uint32 mapLength;
	bool visible;
};

// Layer indices follow the row order, since resetMixer() clears the stack and appends these rows
// in sequence; row 0 has 58 images, matching kOpeningLastFrame of 57, and row 5 starts hidden.
const LayerRow kLayerRows[Scene5130::kLayerCount] = {
	{4, 58, nullptr, 0, true},
	{5, 16, kTapFrames, sizeof(kTapFrames), true},
	{6, 14, kSelectorFrames, sizeof(kSelectorFrames), true},
	{7, 14, kPourFrames, sizeof(kPourFrames), true},
	{8, 19, kMixingFrames.frames, sizeof(kMixingFrames.frames), true},
	{9, 26, nullptr, 0, false},
};

// Only these keys advance speech or act as a click; other keys, Escape aside, do nothing.
bool isStepKey(Common::KeyCode key) {
	return key == Common::KEYCODE_RETURN || key == Common::KEYCODE_KP_ENTER || key == Common::KEYCODE_SPACE;
}

} // namespace

// Runs are 3-byte records holding a value byte and a little-endian 16-bit count; a trailing
// partial record is ignored and the last run is clipped to size. For example, runs {7,5,0, 9,10,0}
// with size 12 give five 7s and seven 9s and return 12.
uint32 expandActionRegionRuns(const Common::Array<byte> &runs, byte *dest, uint32 size) {
	uint32 filled = 0;
	for (uint32 at = 0; at + 3 <= runs.size() && filled < size; at += 3) {
		const uint32 count = MIN<uint32>(READ_LE_UINT16(&runs[at + 1]), size - filled);
		memset(dest + filled, runs[at], count);
		filled += count;
	}
	return filled;
}

Scene5130::Scene5130(VelmoraEngine *engine)
    : PresentationScene(engine, "scene 5130", kPresentationBufferBytes, kPresentationBufferBytes),
      _textStore(&engine->textTranslation()),
      _speechPlayer(engine->getLanguage(), true, engine->positionalAudioEnabled()), _random("velmora_scene5130"),
      _pouredDrinks{0, 0, 0}, _pourCount(0), _selectedDrink(1), _drinkStripRow(0), _clickedAction(0),
      _hoveredAction(0), _speechTextRecord(0), _speechSample(0), _speechPart(0), _speechPartCount(0),
      _speechPartRemainingMs(0), _musicTimerMs(0), _speechActive(false), _inputEnabled(false), _skipRequested(false),
      _leaveRequested(false) {
	// The background is sized to the full buffer so the fixed chunk 0 load fits it exactly.
	_background.resize(kPresentationBufferBytes);
	_effectPlayer.setArchive(kSoundBank);
}

Scene5130::~Scene5130() {
	stopAudio();
}

// --- Loading ------------------------------------------------------------------------------

bool Scene5130::readActorPalette(Common::SeekableReadStream &stream, Common::Array<byte> &palette) {
	const int64 size = stream.size();
	// A size of at least 209 bytes is needed for the 4-byte offset stored at 205.
	if (size <= (int64)kActorPaletteOffsetAt + 3) {
		warning("Scene 5130 actor palette table entry is out of range");
		return false;
	}
	// The seek result is checked only after the read, together with err() and eos().
	const bool positioned = stream.seek(kActorPaletteOffsetAt);
	const uint32 offset = stream.readUint32LE();
	if (!positioned || stream.err() || stream.eos() || (int64)offset > size ||
	    size - (int64)offset < (int64)kActorPaletteBytes || palette.size() < kPresentationPaletteBytes) {
		warning("Scene 5130 actor palette is out of range");
		return false;
	}
	byte colours[kActorPaletteBytes];
	if (!stream.seek(offset) || stream.read(colours, kActorPaletteBytes) != kActorPaletteBytes) {
		warning("Failed to read %s actor palette for scene 5130", kResource000);
		return false;
	}
	// Writes bytes 624 to 767, colours 208 to 255.
	memcpy(&palette[kActorPaletteFirstColour * 3], colours, kActorPaletteBytes);
	return true;
}

bool Scene5130::loadInventoryOwnerPalette() {
	Common::File file;
	if (!file.open(kResource000)) {
		warning("Failed to open %s actor palette for scene 5130", kResource000);
		return false;
	}
	return readActorPalette(file, _palette);
}

void Scene5130::setColour(uint32 index, uint8 r, uint8 g, uint8 b) {
	// An index past the palette is ignored without a warning.
	if (index * 3 + 2 >= _palette.size())
		return;
	_palette[index * 3] = r;
	_palette[index * 3 + 1] = g;
	_palette[index * 3 + 2] = b;
}

bool Scene5130::load() {
	if (!openArchive(kArchive) || !_resources.validateRequiredChunks(kArchive, _sceneName, kChunkCount, 0))
		return false;
	if (!loadFixedChunk(0, _background, kPresentationBufferBytes) ||
	    !loadFixedChunk(1, _palette, kPresentationPaletteBytes) || !loadVariableChunk(2, _actionRegionRuns) ||
	    !loadVariableChunk(3, _actionColorMap)) {
		warning("Scene 5130 load failed: fixed E13 chunks");
		return false;
	}
	// Resizing to the full palette size comes before the actor patch, whose size check would
	// otherwise fail.
	_palette.resize(kPresentationPaletteBytes, 0);
	if (!loadInventoryOwnerPalette())
		return false;
	const uint32 source = kCaptionSourceColour * 3;
	setColour(kCaptionColour, _palette[source], _palette[source + 1], _palette[source + 2]);
	setColour(kWhiteColour, 63, 63, 63);
	if (!_background.empty() && !_sceneBuffer.empty())
		memcpy(_sceneBuffer.data(), _background.data(), MIN(_background.byteSize, _sceneBuffer.byteSize));
	// The arena is sized to chunks 4 to 10 together before each of them is loaded into its slot.
	_resources.allocateArena(_resources.totalChunkSize(kFirstArenaChunk, kLastArenaChunk));
	for (uint32 chunk = kFirstArenaChunk; chunk <= kLastArenaChunk; chunk++) {
		if (!loadArenaChunk(chunk)) {
			warning("Scene 5130 load failed: %s arena chunk %u", kArchive, chunk);
			return false;
		}
	}
	// The saved framebuffer serves as the action region buffer; clearing it first leaves pixels
	// past the runs as region 0.
	_savedFramebuffer.clear(0);
	if (!_savedFramebuffer.empty())
		expandActionRegionRuns(_actionRegionRuns, _savedFramebuffer.data(), _savedFramebuffer.byteSize);
	// actionAtCursor() reads entries 256 to 511, so the map needs at least 512 bytes.
	if (_actionColorMap.size() < kActionMapBytes) {
		warning("Scene 5130 load failed: %s chunk 3 is too short for action color map", kArchive);
		return false;
	}
	if (!_textStore.load(kStageTextFile, "Scene 5130", kStage, SceneTextStore::kRoomStaticSection,
	                     SceneTextStore::kRoomStaticCueOffset, false)) {
		warning("Scene 5130 load failed: RESOURCE.003 stage %u text", kStage);
		return false;
	}
	debugC(1, kDebugEngine | kDebugResources, "Scene 5130 loaded %s", kArchive);
	return true;
}

// --- Playing --------------------------------------------------------------------------------

bool Scene5130::play() {
	GameplayState &state = _engine->gameplayState();
	_engine->setInGameplayMenu(false);
	state.chapterIndex = 5;
	state.inventoryOwner = 0;
	if (!load())
		return false;
	_engine->gameplayMusic().setArchive(Common::Path(kMusicArchive));
	runIntroAnimation();
	// A skip during the intro becomes a leave request, which stops the waits and the playback that
	// follow.
	if (_skipRequested)
		_leaveRequested = true;
	if (!stopped())
		runMixerLoop();
	// Only when the host is not leaving is the next gameplay state set and the palette faded out;
	// cursor and audio cleanup run either way.
	if (!leaving()) {
		state.gameplayState = 5121;
		fadePaletteToBlack();
	}
	_engine->cursor().leaveInteractiveMode();
	stopAudio();
	return true;
}

bool Scene5130::leaving() const {
	return hostWantsToLeave();
}

bool Scene5130::animationPlaybackShouldStop() const {
	// Playback also stops on this scene's own leave request and on an engine request to leave the
	// current flow.
	return PresentationScene::animationPlaybackShouldStop() || _leaveRequested || _engine->leaveCurrentFlowRequested();
}

void Scene5130::stopAudio() {
	_effectPlayer.stop();
	stopSpeech();
}

void Scene5130::setLayerFrame(uint32 layer, uint8 frame) {
	_layers.setLayerFrame(layer, frame);
}

void Scene5130::rewindLayer(uint32 layer) {
	// Resets to frame 0 and records the current image as the previous one, so the reset is not
	// marked as an image change.
	if (SceneLayerStack::LayerState *state = _layers.activeLayer(layer)) {
		state->sprite.frame = 0;
		state->sprite.previousImage = state->sprite.image();
		state->sprite.imageChanged = false;
	}
}

// Shows frames first to last inclusive, checking for a stop before each one; for 1 to 57 that is
// 57 frames with 56 waits, and a wait that reports leaving ends it early.
void Scene5130::playLayer(uint32 layer, uint8 first, uint8 last, uint32 frameMillis) {
	for (uint32 f = first;; f++) {
		if (animationPlaybackShouldStop())
			return;
		setLayerFrame(layer, (uint8)f);
		presentAnimationFrame();
		if (f >= last || waitForAnimationFrame(frameMillis, true))
			return;
	}
}

void Scene5130::resetMixer() {
	uint8 *flags = _engine->gameplayState().sceneFlags;
	// Clears the four mix flags 372 to 375 along with the poured drinks, so each mixing round
	// starts from drink 1.
	for (uint16 flag = kFlagMixResult; flag <= kFlagMixResult + 3; flag++)
		flags[flag] = 0;
	std::fill(_pouredDrinks, _pouredDrinks + 3, 0);
	_pourCount = 0;
	_selectedDrink = 1;
	_drinkStripRow = 0;
	_clickedAction = _hoveredAction = kNoAction;
	_layers.layers().clear();
	for (const LayerRow &row : kLayerRows)
		_layers.appendLayer(kSceneStratumTop, row.chunk, row.images, row.map, row.mapLength, row.visible, 0);
	// Colours 208 and 209 lie in the patched actor range and start black.
	setColour(208, 0, 0, 0);
	setColour(209, 0, 0, 0);
}

void Scene5130::runIntroAnimation() {
	resetMixer();
	_effectPlayer.playSample(kOpeningSample, kEffectVolume, true);
	composeFrame();
	// The opening layer plays only if neither the fade nor the first 40 ms wait was interrupted;
	// the effect is stopped in every case.
	if (!fadePaletteFromBlack() && !waitAndRender(kOpeningFrameMillis))
		playLayer(kOpeningLayer, 1, kOpeningLastFrame, kOpeningFrameMillis);
	_effectPlayer.stop();
}

// --- Frames ---------------------------------------------------------------------------------

void Scene5130::composeFrame() {
	// Each frame starts from a fresh copy of the background, then the layers, then the drink
	// strip.
	if (!_background.empty() && !_sceneBuffer.empty())
		memcpy(_sceneBuffer.data(), _background.data(), MIN(_background.byteSize, _sceneBuffer.byteSize));
	drawLayerStack(kSceneStratumTop);
	const Common::Array<byte> &arena = _resources.arena;
	const uint32 base = _resources.slotOffset(kDrinkStripChunk);
	if (!hasChunk(kDrinkStripChunk) || base >= arena.size() || _sceneBuffer.empty())
		return;
	for (uint32 i = 0; i < kDrinkRows; i++) {
		// Screen row i shows strip row (_drinkStripRow + i) modulo kDrinkStripRows, so changing
		// _drinkStripRow scrolls the strip and the last rows wrap to the top; rows that would fall
		// outside the arena or the buffer are skipped.
		const uint32 row = (_drinkStripRow + i) % kDrinkStripRows;
		const uint64 from = (uint64)base + (uint64)kDrinkStripWidth * row;
		const uint32 to = kDrinkStripX + kIndexedBufferWidth * (kDrinkStripY + i);
		if (from + kDrinkStripWidth <= arena.size() && to + kDrinkStripWidth <= _sceneBuffer.byteSize)
			memcpy(_sceneBuffer[to], &arena[(uint32)from], kDrinkStripWidth);
	}
}

void Scene5130::presentAnimationFrame() {
	composeFrame();
	presentFrame();
}

void Scene5130::drawFrameOverlays() {
	PresentationScene::drawFrameOverlays();
	drawCaption();
}

void Scene5130::advanceFrameTimers(uint32 ms) {
	_engine->cursor().advance(ms);
	if (_speechActive) {
		// Time left over when a part ends is taken from the next part: with 30 ms left and a 100
		// ms frame, the next part starts 70 ms short, and a long frame can pass several parts.
		_speechPartRemainingMs -= (int32)ms;
		while (_speechActive && _speechPartRemainingMs <= 0) {
			const int32 surplus = -_speechPartRemainingMs;
			_speechPart++;
			startSpeechPart();
			if (_speechActive)
				_speechPartRemainingMs -= surplus;
		}
	}
	_musicTimerMs += ms;
	// Each 250 ms slice gets one chance to start music, and only while nothing is playing and the
	// random draw returns zero.
	for (; _musicTimerMs >= kMusicCheckMillis; _musicTimerMs -= kMusicCheckMillis) {
		MusicPlayer &music = _engine->gameplayMusic();
		if (music.isPlaying() || _random.getRandomNumber(kMusicChance) != 0)
			continue;
		uint8 &current = _engine->gameplayState().ambientMusicCue;
		uint8 cue;
		// Draws again until the cue differs from the last one, which is kept in the gameplay
		// state.
		do
			cue = (uint8)(kFirstMusicCue + _random.getRandomNumber(kMusicCueSpread));
		while (cue == current);
		current = cue;
		music.playMusicCue(cue, kVolume, false);
	}
}

// Renders a frame at each step and reports quit or any leave request; waitForRuntime() below only
// advances timers and reports leaving().
bool Scene5130::waitAndRender(uint32 ms) {
	TimedPresentationLoop loop(*this, ms, kFrameMillis, false);
	while (!_leaveRequested && loop.beginFrame()) {
		composeFrame();
		presentFrame();
		advanceFrameTimers(loop.finishFrame());
	}
	return _engine->shouldQuit() || _leaveRequested || _engine->leaveCurrentFlowRequested();
}

bool Scene5130::waitForRuntime(uint32 ms) {
	TimedPresentationLoop loop(*this, ms, kFrameMillis, false);
	while (loop.beginFrame())
		advanceFrameTimers(loop.finishFrame());
	return leaving();
}

// --- Speech ---------------------------------------------------------------------------------

void Scene5130::stopSpeech() {
	_speechPlayer.stop();
	clearSubtitle();
	_speechTextRecord = _speechSample = 0;
	_speechPart = _speechPartCount = 0;
	_speechPartRemainingMs = 0;
	_speechActive = false;
}

void Scene5130::startStageSpeech(uint16 cueId, uint8 variant) {
	stopSpeech();
	uint16 record = 0, sample = 0;
	uint8 parts = 0;
	if (!_textStore.getStageCue(cueId, variant, record, parts, sample))
		return;
	_speechTextRecord = record;
	// A cue with zero parts is played as one part.
	_speechPartCount = parts ? parts : 1;
	_speechSample = sample;
	_speechPart = 0;
	startSpeechPart();
}

void Scene5130::startSpeechPart() {
	_speechPlayer.stop();
	clearSubtitle();
	_speechActive = false;
	// Skips parts with empty text; part n uses text record and sample number base plus n, and a
	// sample base of 0 means the part is silent but is still timed.
	for (; _speechPart < _speechPartCount; _speechPart++) {
		const Common::String text = _textStore.largeTextRecord((uint16)(_speechTextRecord + _speechPart));
		if (text.empty())
			continue;
		setColour(kSubtitleColour, 63, 63, 63);
		_subtitle.colour = kSubtitleColour;
		wrapSpeechOverlayText(text, kSubtitleAnchorX, _subtitle.lines, kSpeechOverlayWrapEdgeScaled);
		layoutSpeechOverlay(_subtitle, _engine->font(), kSubtitleAnchorX, 0, 0);
		_subtitle.visible = _engine->subtitlesEnabled() && !_subtitle.lines.empty();
		const uint16 sample = (uint16)(_speechSample + _speechPart);
		const bool played = _speechSample != 0 && sample != 0 && _speechPlayer.playSample(sample, kVolume, false, nullptr, 0);
		_speechPartRemainingMs = (int32)spokenLineMillis(played, _speechPlayer.lastSampleDurationMillis());
		_speechActive = true;
		return;
	}
	// No part with text is left, so the speech ends.
	stopSpeech();
}

void Scene5130::waitWhileSpeechActive() {
	while (_speechActive && !stopped())
		if (waitAndRender(kFrameMillis))
			return;
}

// --- Input ------------------------------------------------------------------------------------

uint8 Scene5130::actionAtCursor() const {
	const Common::Point p = _engine->cursor().position();
	if (p.x < 0 || p.y < 0 || p.x >= (int)kPresentWidth || p.y >= (int)kPresentHeight || _savedFramebuffer.empty())
		return kNoAction;
	const uint32 offset = (uint32)p.x + kIndexedBufferWidth * (uint32)p.y;
	if (offset >= _savedFramebuffer.byteSize)
		return kNoAction;
	// The region byte picks an entry in the map's second 256 bytes; only actions from kChangeDrink
	// to kStopMixing count, anything else reads as kNoAction.
	const uint32 entry = 256u + *_savedFramebuffer[offset];
	if (entry >= _actionColorMap.size())
		return kNoAction;
	const uint8 action = _actionColorMap[entry];
	return action >= kChangeDrink && action <= kStopMixing ? action : (uint8)kNoAction;
}

bool Scene5130::pollEvents(bool skippable) {
	Common::EventManager *events = g_system->getEventManager();
	Common::Event event;
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::EVENT_MOUSEMOVE:
			_engine->cursor().updatePosition(event.mouse);
			if (_inputEnabled)
				_hoveredAction = actionAtCursor();
			break;
		case Common::EVENT_LBUTTONDOWN:
			// A left click during speech ends all of it rather than one part.
			if (_speechActive)
				stopSpeech();
			else if (_inputEnabled)
				_clickedAction = actionAtCursor();
			break;
		case Common::EVENT_RBUTTONDOWN:
		case Common::EVENT_KEYDOWN:
			// Step keys advance one part of speech or act as a click, and key repeats are ignored;
			// Escape and the right button drop through to cancel speech, leave or request a skip.
			if (event.type == Common::EVENT_KEYDOWN && event.kbd.keycode != Common::KEYCODE_ESCAPE) {
				if (event.kbdRepeat || !isStepKey(event.kbd.keycode))
					break;
				if (_speechActive) {
					_speechPart++;
					startSpeechPart();
				} else if (_inputEnabled) {
					_clickedAction = actionAtCursor();
				}
				break;
			}
			if (_speechActive) {
				stopSpeech();
			} else if (_inputEnabled) {
				_leaveRequested = true;
				return true;
			} else {
				// Input is not enabled yet, so this skips the intro rather than leaving.
				_skipRequested = true;
			}
			break;
		case Common::EVENT_QUIT:
		case Common::EVENT_RETURN_TO_LAUNCHER:
			_engine->quitGame();
			return true;
		case Common::EVENT_MAINMENU:
			_engine->openMainMenuDialog();
			if (_engine->leaveCurrentFlowRequested())
				return true;
			// After the dialog every host palette entry is marked dirty so that all of them are
			// sent again.
			_hostPalette.markAllDirty();
			break;
		default:
			break;
		}
		if (_engine->leaveCurrentFlowRequested())
			return true;
	}
	return leaving();
}

// --- Palette fades ------------------------------------------------------------------------------

bool Scene5130::fadePaletteFromBlack() {
	const Common::Array<byte> target = _palette;
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	// Levels fall 63, 60, ... 3, then 0, which is 22 steps; a component starts rising by 3 once
	// the level reaches its target, so a target of 30 rises over 11 steps and is capped at 30 on
	// the last one.
	for (int level = 63;; level = level < 4 ? 0 : level - 3) {
		if (stopped())
			return true;
		for (uint32 i = 0; i < _palette.size(); i++)
			if (target[i] >= level)
				_palette[i] = (byte)MIN<int>(_palette[i] + 3, target[i]);
		presentFrame();
		// Returns false after a full fade and true when it was interrupted.
		if (level == 0)
			return false;
		if (waitForRuntime(kFrameMillis))
			return true;
	}
}

bool Scene5130::fadePaletteToBlack() {
	const Common::Array<byte> source = _palette;
	const int kSteps = 22;
	int threshold = 0;
	// The threshold rises 0, 3, 6 ... and only components whose starting value is at or above it
	// keep dropping by 3; a component starting at 30 drops during steps 0 to 10 and is floored at
	// 0.
	for (int step = 0; step < kSteps; step++) {
		if (leaving())
			return true;
		for (uint32 i = 0; i < _palette.size(); i++)
			if (source[i] >= threshold)
				_palette[i] = (byte)MAX<int>(_palette[i] - 3, 0);
		presentFrame();
		if (step == kSteps - 1)
			return false;
		if (waitForRuntime(kFrameMillis))
			return true;
		threshold = MIN(threshold + 3, 63);
	}
	return false;
}

} // namespace Velmora
