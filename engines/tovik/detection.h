#ifndef TOVIK_DETECTION_H
#define TOVIK_DETECTION_H

#include "engine/advancedDetector.h"

namespace Tovik {

/** Game flags of a description (TovikGameDescription::flags). */
enum TovikGameFlags : uint32 {
	/** The restricted edition: no saving or loading, closing pictures on quit. */
	kGameFlagRestricted = 1u << 0,
	/** CMF songs on the emulated AdLib instead of audio-CD tracks. */
	kGameFlagAdlib = 1u << 1,
	/** The edition carries recorded speech. */
	kGameFlagSpeech = 1u << 2
};

/** The edition number that selects the floppy fonts, panels and keyboard cursor. */
constexpr int32 kFloppyEdition = 3;

/**
 * A tovik release as the host's detection tables describe it. The launcher
 * hands edition and flags as extension values 0 and 1 and the two data file
 * names as extension texts 0 and 1.
 */
struct TovikGameDescription {
	ADGameDescription desc;
	int32 edition;
	uint32 flags;
	const char *mainDataFileName;
	const char *soundFileName;
};

/** Data file names used when a description names none (a game started by id alone). */
extern const char *const kDefaultMainDataFileName;
extern const char *const kDefaultSoundFileName;

} // namespace Tovik

#endif
