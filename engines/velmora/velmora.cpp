/*
 * Holds the engine object's own logic: what the game description says about this release, the
 * extra search folders of the demo discs, the debug solve request, the kept thumbnail and hotspot
 * hand-off, and the two-way sync of sound and text options. syncSoundSettings reads the
 * configuration into the option fields of the gameplay state and the mixer, while
 * syncSoundSettingsFromGameState writes those fields back and then calls it again, so both stay
 * equal after any change. The subtitle helpers step through the translation catalogue and rebuild
 * the interface strings after each switch.
 */
#include "velmora.h"

#include "audio/mixer.h"
#include "common/archive.h"
#include "common/config-manager.h"
#include "common/fs.h"
#include "graphics/hotspot.h"
#include "graphics/thumbnail.h"

#include "font.h"
#include "hotspot_overlay.h"
#include "rooms/gameplay_loop.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

const char *const kUntranslatedLanguageName = "Espa\xA4ol";
// Written by cycleSubtitleLanguage and flushed at once, so the choice persists even if the game
// later ends abnormally.
const char *const kSubtitleLanguageKey = "velmora_subtitle_language";

namespace {

const int kHostVolumeMax = 256;
const int kHostTextSpeedMax = 255;
const int kGameScaleMax = 200;

/** The configuration's boolean, or `fallback` when the key is not set at all. */
bool configBool(const char *key, bool fallback) {
	return ConfMan.hasKey(key) ? ConfMan.getBool(key) : fallback;
}

} // namespace

// Rounds to the nearest step on the 0..200 scale: 128 gives (25600 + 128) / 256 = 100, and 256
// gives 200. Negative values and values above 256 are clamped first.
uint8 gameVolumeFromConfig(int value) {
	const int v = std::clamp(value, 0, kHostVolumeMax);
	return (uint8)((v * kGameScaleMax + 128) / kHostVolumeMax);
}

// Rounds back so the round trip holds: 100 gives (25600 + 100) / 200 = 128, which
// gameVolumeFromConfig turns back into 100. Any byte of 200 or more maps to the top, 256.
int configVolumeFromGame(uint8 value) {
	if (value >= kGameScaleMax)
		return kHostVolumeMax;
	return (value * kHostVolumeMax + 100) / kGameScaleMax;
}

// Same rounding over 0..255: 255 gives 51127 / 255 = 200, and 128 gives 25727 / 255 = 100.
uint8 gameTextSpeedFromConfig(int value) {
	const int v = std::clamp(value, 0, kHostTextSpeedMax);
	return (uint8)((v * kGameScaleMax + 127) / kHostTextSpeedMax);
}

// 100 gives 25600 / 200 = 128, which reads back as 100; 200 or more gives 255.
int configTextSpeedFromGame(uint8 value) {
	if (value >= kGameScaleMax)
		return kHostTextSpeedMax;
	return (value * kHostTextSpeedMax + 100) / kGameScaleMax;
}

// The interface strings start in the description's language; the font is allocated here and
// deleted in the destructor.
VelmoraEngine::VelmoraEngine(OSystem *syst, const ADGameDescription *desc)
    : Engine(syst), _gameDescription(desc), _restoredContent(ConfMan.getBool("restored_content")),
      _positionalAudio(ConfMan.getBool("positional_audio")), _textTranslation(),
      _gameStrings(*getGameStrings(desc->language, true)), _font(new VelmoraFont()), _cursor(),
      _presentationMusic(), _gameplayMusic(), _gameplayState(), _lastGameplayThumbnail(),
      _hasLastGameplayThumbnail(false), _leaveCurrentFlow(false), _debugSolveSceneNumber(0),
      _rescueEntryToggle(0), _inGameplayMenu(false), _hotspotDelegate(nullptr) {}

// The kept thumbnail's pixels and the font are released by hand; the other members clean up
// through their own destructors.
VelmoraEngine::~VelmoraEngine() {
	_lastGameplayThumbnail.free();
	delete _font;
	_font = nullptr;
	// The music players stop before the cursor and the translation go, as
	// declaration order has them destroyed.
}

// --- Description ----------------------------------------------------------------

Common::Language VelmoraEngine::getLanguage() const {
	return _gameDescription->language;
}

Common::Platform VelmoraEngine::getPlatform() const {
	return _gameDescription->platform;
}

bool VelmoraEngine::isDemo() const {
	return (_gameDescription->flags & ADGF_DEMO) != 0;
}

bool VelmoraEngine::isFirstEdition() const {
	// extra is tested for null before strcmp.
	return _gameDescription->extra && !strcmp(_gameDescription->extra, "1st edition");
}

// A demo other than the Spanish Windows one reports no speech, which makes syncSoundSettings treat
// speech as muted with subtitles on.
bool VelmoraEngine::hasSpeechData() const {
	if (!isDemo())
		return true;
	return getLanguage() == Common::ES_ESP && getPlatform() == Common::kPlatformWindows;
}

bool VelmoraEngine::subtitlesEnabled() const {
	return _gameplayState.speechTextMode != 0;
}

bool VelmoraEngine::hasFeature(EngineFeature f) const {
	return f == kSupportsSubtitleOptions || f == kSupportsReturnToLauncher || f == kSupportsLoadingDuringRuntime ||
	       f == kSupportsSavingDuringRuntime;
}

bool VelmoraEngine::hideCursorForHotspots() const {
	// The star cursor stays visible: the overlay labels sit beside it.
	return false;
}

Graphics::HotspotRenderer *VelmoraEngine::createHotspotRenderer() {
	return createVelmoraHotspotRenderer();
}

// --- Search path ------------------------------------------------------------------

void VelmoraEngine::initializePath(const Common::FSNode &gamePath) {
	// Full games stop here with only the host's folder.
	Engine::initializePath(gamePath);
	if (!isDemo())
		return;
	// Demo discs put the game in a GRUMLETS folder beside the detected one,
	// sometimes a few levels down on the CD layout.
	const Common::FSNode parent = gamePath.getParent();
	SearchMan.addSubDirectoriesMatching(parent, "GRUMLETS", true, -1, 1, false);
	if (getPlatform() == Common::kPlatformWindows)
		SearchMan.addSubDirectoriesMatching(parent, "dos/CD/*/GRUMLETS", true, -1, 1, false);
	// This wildcard pattern is added at a lower priority than the direct folder.
	SearchMan.addSubDirectoriesMatching(parent, "*/GRUMLETS", true, -2, 1, false);
}

// --- Debug solve request ----------------------------------------------------------

bool VelmoraEngine::consumeDebugSceneSolveRequest(uint16 scene) {
	if (_debugSolveSceneNumber != scene)
		return false;
	// The request is cleared as it is taken, so the solution runs once per request.
	_debugSolveSceneNumber = 0;
	return true;
}

// --- Thumbnails -------------------------------------------------------------------

void VelmoraEngine::captureLastGameplayThumbnail() {
	Graphics::Surface captured;
	// On failure the previously kept thumbnail, if any, stays in place.
	if (!Graphics::createThumbnail(captured))
		return;
	_lastGameplayThumbnail.copyFrom(captured);
	_hasLastGameplayThumbnail = true;
	captured.free();
}

bool VelmoraEngine::copyLastGameplayThumbnail(Graphics::Surface &out) const {
	if (!_hasLastGameplayThumbnail || _lastGameplayThumbnail.empty())
		return false;
	out.copyFrom(_lastGameplayThumbnail);
	return true;
}

// --- Hotspot overlay --------------------------------------------------------------

void VelmoraEngine::drawSceneHotspots(const GameplayLoopDelegate *room) {
	if (!hotspotsShown())
		return;
	// getHotspotPositions sees the room only while drawHotspots runs; at any other time the
	// pointer is null and no hotspots are appended.
	_hotspotDelegate = room;
	drawHotspots();
	_hotspotDelegate = nullptr;
}

void VelmoraEngine::getHotspotPositions(Common::Array<Graphics::HotspotInfo> &hotspots) {
	// A room on its way out shows nothing: its picture may already be another's.
	if (_hotspotDelegate && !_hotspotDelegate->shouldExitGameplayLoop())
		appendGameplayLoopHotspots(*_hotspotDelegate, hotspots);
}

// --- Sound settings ---------------------------------------------------------------

void VelmoraEngine::syncSoundSettings() {
	Engine::syncSoundSettings();

	// The global mute is applied only to the mixer and never cleared in the state's switches.
	const bool mute = configBool("mute", false);
	const bool musicMute = ConfMan.getBool("music_mute");
	const bool sfxMute = ConfMan.getBool("sfx_mute");

	// Without speech data, voices count as muted and subtitles as on, whatever the configuration
	// holds.
	bool speechMute = true;
	bool subtitles = true;
	if (hasSpeechData()) {
		speechMute = ConfMan.getBool("speech_mute");
		subtitles = configBool("subtitles", true);
		// Neither voices nor texts would leave the player with nothing.
		if (speechMute && !subtitles) {
			ConfMan.setBool("subtitles", true);
			subtitles = true;
		}
	}

	GameplayState &state = _gameplayState;
	state.musicEnabled = !musicMute;
	state.sfxEnabled = !sfxMute;
	state.musicVolume = gameVolumeFromConfig(ConfMan.getInt("music_volume"));
	state.sfxVolume = gameVolumeFromConfig(ConfMan.getInt("sfx_volume"));
	state.speechVolume = gameVolumeFromConfig(ConfMan.getInt("speech_volume"));
	state.textSpeed = gameTextSpeedFromConfig(ConfMan.getInt("talkspeed"));
	// 2 means text only, 1 speech and text, 0 speech only; subtitlesEnabled is true for 1 and 2.
	state.speechTextMode = speechMute ? 2 : (subtitles ? 1 : 0);

	if (_mixer) {
		_mixer->muteSoundType(Audio::Mixer::kMusicSoundType, musicMute || mute);
		_mixer->muteSoundType(Audio::Mixer::kSFXSoundType, sfxMute || mute);
		_mixer->muteSoundType(Audio::Mixer::kSpeechSoundType, speechMute || mute);
	}
}

void VelmoraEngine::syncSoundSettingsFromGameState() {
	const GameplayState &state = _gameplayState;
	// Mode 2 writes subtitles on and speech muted, mode 1 subtitles on and speech on, mode 0
	// subtitles off and speech on, so the forced-subtitles branch of syncSoundSettings never fires
	// from here.
	ConfMan.setBool("music_mute", !state.musicEnabled);
	ConfMan.setBool("sfx_mute", !state.sfxEnabled);
	ConfMan.setInt("music_volume", configVolumeFromGame(state.musicVolume));
	ConfMan.setInt("sfx_volume", configVolumeFromGame(state.sfxVolume));
	ConfMan.setInt("speech_volume", configVolumeFromGame(state.speechVolume));
	ConfMan.setInt("talkspeed", configTextSpeedFromGame(state.textSpeed));
	ConfMan.setBool("subtitles", state.speechTextMode != 0);
	ConfMan.setBool("speech_mute", state.speechTextMode == 2);
	// Reading the values back converts each one again; the round-trip rounding gives back the same
	// state bytes.
	syncSoundSettings();
}

// --- Subtitle languages -------------------------------------------------------------

uint VelmoraEngine::nextSubtitleLanguageIndex() const {
	const Common::Array<TranslationLanguage> &languages = _textTranslation.languages();
	const Common::String &current = _textTranslation.languageCode();
	// No current code means untranslated text, so the next one is the first catalogue language.
	if (current.empty())
		return 0;
	for (uint i = 0; i < languages.size(); i++) {
		// For the last language this returns size(), which callers read as untranslated. With [a,
		// b] and current b, the result is 2.
		if (languages[i].code == current)
			return i + 1;
	}
	// An unknown current code restarts the cycle at the first language.
	return 0;
}

Common::String VelmoraEngine::nextSubtitleLanguageName() const {
	const Common::Array<TranslationLanguage> &languages = _textTranslation.languages();
	const uint next = nextSubtitleLanguageIndex();
	if (languages.empty() || next >= languages.size())
		return kUntranslatedLanguageName;
	return languages[next].name;
}

void VelmoraEngine::cycleSubtitleLanguage() {
	const Common::Array<TranslationLanguage> &languages = _textTranslation.languages();
	if (languages.empty())
		return;
	const uint next = nextSubtitleLanguageIndex();
	const Common::String code = next < languages.size() ? languages[next].code : Common::String();
	// If the catalogue refuses the code, the strings and configuration are left untouched.
	if (!_textTranslation.setLanguage(code))
		return;

	// Translations are written against the English interface texts.
	const Common::Language base = code.empty() ? getLanguage() : Common::EN_ANY;
	// Strings are rebuilt from scratch each time so that no text from the previous translation is
	// left over.
	_gameStrings = *getGameStrings(base, false);
	_gameStrings.applyTranslation(_textTranslation);

	ConfMan.set(kSubtitleLanguageKey, code);
	ConfMan.flushToDisk();
}

} // namespace Velmora
