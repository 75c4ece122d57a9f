#ifndef BRIMLOCK_BRIMLOCK_H
#define BRIMLOCK_BRIMLOCK_H

#include "common/str.h"
#include "engine/advancedDetector.h"
#include "engine/engine.h"

namespace Brimlock {

class BrimlockResourceLoader;
class MidiPlayer;
class MusicSlotTable;
class ResourceManager;
class Screen;
class SoundSlotTable;

/** What the engine says when it reaches the part of the game this build cannot run. */
extern const char *const kRuntimeNotAvailable;

/**
 * The running game: the work screen, the archives and the resource cache, and
 * (as the game runtime grows) every table of the game world.
 */
class BrimlockEngine : public Engine {
public:
	BrimlockEngine(OSystem *syst, const ADGameDescription *gameDesc);
	~BrimlockEngine() override;

	Common::Error run() override;
	bool hasFeature(EngineFeature f) const override;
	int getAutosaveSlot() const override { return 0; }

	/** The upper-case letter of the running game's language, read off the first detection file. */
	static char languageLetterFor(const ADGameDescription *gameDesc);
	/** `name` with its first character replaced by the language letter. */
	Common::String makeLanguageString(const Common::String &name) const;

	// Movies.
	/** Plays one movie now, with the game's sound suspended around it. */
	void playMux(Common::String filename);
	/** Polled while a movie plays: true stops it. */
	bool handleMuxInput();
	/** Queues a movie for the main loop's next pass. */
	void playMuxSoon(const Common::String &filename, bool clearScreenBefore, bool clearScreenAfter);
	/** The three start-up movies, and the hidden fourth when their keys spelt it. */
	void playStartupMovies();
	/** The movie file name playMux looks for: "S" first, then with the language letter inserted. */
	Common::String findMuxFile(const Common::String &filename) const;

	/** Creates the MIDI player over the host's music device. */
	void initializeMidi();
	void syncSoundSettings() override;

	char _languageLetter = 'E';
	Screen *_screen = nullptr;
	BrimlockResourceLoader *_resourceLoader = nullptr;
	ResourceManager *_resourceManager = nullptr;
	int16 _globalTextCacheSlot = -1;

	MidiPlayer *_midiPlayer = nullptr;
	bool _digitalMusic = true;
	SoundSlotTable *_soundSlots = nullptr;
	MusicSlotTable *_musicSlots = nullptr;
	bool _speechMuted = false;
	bool _noSubtitles = false;

	byte _basePalette[768] = {};
	Common::String _muxFilename;
	bool _muxClearScreenBefore = false;
	bool _muxClearScreenAfter = false;
	bool _muxPending = false;
	bool _muxPlaying = false;
	bool _muxInterrupted = false;
	int _introKeyCode = 0;
	int _introKeyMatches = 0;
	bool _screensaverRunning = false;
	bool _gameJustLoaded = false;
	bool _waitReleaseKeys = false;
	bool _waitReleaseButtons = false;

private:
	const ADGameDescription *_gameDescription;
};

} // namespace Brimlock

#endif
