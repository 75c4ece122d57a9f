// Save games: the state block behind "OLMS", slot 0 the continue slot.

#include "olm.h"

#include "backend/system.h"
#include "common/savefile.h"
#include "engine/metaengine.h"

#include <memory>

namespace Olm {

// Loading and saving are refused only while a cinema is running. Autosaves are never taken through
// the host.
bool OlmEngine::canLoadGameStateCurrently(Common::U32String *) {
	return !_cinemaRunning;
}

bool OlmEngine::canSaveGameStateCurrently(Common::U32String *) {
	return !_cinemaRunning;
}

bool OlmEngine::canSaveAutosaveCurrently() {
	return false;
}

// Slots 0 to kMaxSaveSlot are accepted, and slot 0 is the continue slot. The given description is
// ignored and rebuilt from the state. The state block is written before the extended header, which
// the format expects at byte 1032.
Common::Error OlmEngine::saveGameState(int slot, const Common::String &, bool isAutosave) {
	if (slot < 0 || slot > kMaxSaveSlot)
		return Common::kWritingFailed;
	std::unique_ptr<Common::OutSaveFile> out(
	    g_system->getSavefileManager()->openForSaving(getSaveStateName(slot), true));
	if (!out)
		return Common::kWritingFailed;
	writeSavedState(*out, _script.stateWords());
	if (out->err())
		return Common::kWritingFailed;
	const Common::String description =
	    describeSavedState(state(kStateRequiredDiscIndex), state(kStateClockTicks));
	MetaEngine::appendExtendedSave(out.get(), getTotalPlayTime(), description, isAutosave);
	out->finalize();
	return out->err() ? Common::kWritingFailed : Common::kNoError;
}

// Replaces the state words only if all of them were read. It then closes the file, drops the
// cinema viewer and clears the transient state, and runs the dispatcher without the script so the
// screen the loaded state describes is shown.
Common::Error OlmEngine::loadGameState(int slot) {
	if (slot < 0 || slot > kMaxSaveSlot)
		return Common::kReadingFailed;
	std::unique_ptr<Common::InSaveFile> in(g_system->getSavefileManager()->openForLoading(getSaveStateName(slot)));
	if (!in || !readSavedState(*in, _script.stateWords()))
		return Common::kReadingFailed;
	in.reset();
	_cinemaViewer.reset();
	resetTransientRuntimeStateAfterLoad();
	processGameStateDispatcher(false);
	return Common::kNoError;
}

bool OlmEngine::readSaveSlotHeader(int slot, int32 &discIndex, int32 &clockTicks) const {
	if (slot < 0 || slot > kMaxSaveSlot)
		return false;
	std::unique_ptr<Common::InSaveFile> in(g_system->getSavefileManager()->openForLoading(getSaveStateName(slot)));
	// The skip advances by the byte offset of the disc index word, counted from the first state
	// word. The word read next after the disc index is taken as the clock.
	if (!in || !seekToSavedState(*in) || !in->skip(kStateRequiredDiscIndex))
		return false;
	discIndex = (int32)in->readUint32LE();
	clockTicks = (int32)in->readUint32LE();
	return !in->err() && !in->eos();
}

void OlmEngine::writeContinueState() {
	// Writes slot 0 with the autosave flag set, using the same description a manual save would
	// get.
	saveGameState(0, describeSavedState(state(kStateRequiredDiscIndex), state(kStateClockTicks)), true);
}

// Keeps the state words but stops all media and clears every screen, control and timer field. The
// tick reference is set to the current time so the time spent before the load is not counted. A
// last reported clock of -1 forces the next clock report.
void OlmEngine::resetTransientRuntimeStateAfterLoad() {
	stopActiveMovie();
	stopMenuBackgroundMusic();
	stopSceneIdleMovie();
	stopMapMoveMovie();
	stopGameOverMusic();
	restoreActiveCaptionBackingRect();
	freeSceneChoiceBacking();
	_script.resetWorkingState();
	clearTimedCaptions();
	_queuedMoviePosition = 0;
	_screenModeBeforeMovie = 0;
	_computerControlsEnabled = _computerDetailControlsEnabled = _computerDetailHasPages = false;
	_computerDetailPage = 0;
	_computerChoiceValues.clear();
	_computerChoiceRects.clear();
	_computerSelectedRect = Common::Rect();
	_sceneChoiceMoveButtonIndex = _sceneChoiceButtonCount = 0;
	_sceneChoiceActive = _mapControlsActive = false;
	_dispatchAfterMovie = _movieWithoutBackground = _moviePaused = false;
	_pendingClockTickDelta = 0;
	_sceneIdleTicks = 0;
	_systemSubmode = 0;
	_stillTicks = _stillIndex = _gameOverTicks = 0;
	_titleScreenActive = _titleLoadListShown = _loadFromTitle = false;
	_tickReferenceMillis = g_system->getMillis();
	_lastReportedClockTicks = -1;
	_screenMode = kScreenTitle;
}

} // namespace Olm
