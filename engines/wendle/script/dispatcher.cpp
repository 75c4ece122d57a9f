// Loading the script files, the new-game state and the state dispatcher.

#include "olm.h"

#include "common/stream.h"
#include "common/textconsole.h"

#include <memory>

namespace Olm {

namespace {

const uint32 kLastDispatcherCode = 6;
// Passes of one call; the game's own script needs a handful. A script that
// only ever asks for the next sequence would otherwise never give control back.
const uint32 kMaxDispatcherPasses = 10000;

} // namespace

bool OlmEngine::loadByteFile(const Common::String &name, Common::Array<byte> &out) const {
	std::unique_ptr<Common::SeekableReadStream> stream(createProgramReadStream(name));
	if (!stream)
		return false;
	const int64 size = stream->size();
	if (size <= 0)
		return false;
	out.resize((size_t)size);
	return stream->read(out.data(), (uint32)size) == (uint32)size;
}

bool OlmEngine::loadScriptData() {
	return loadByteFile("check.bin", _checkBin) && loadByteFile("l_tbl.bin", _lTblBin) &&
	       loadByteFile("l_tim.bin", _lTimBin) && loadByteFile("all.bin", _allBin);
}

void OlmEngine::resetGameState() {
	_script.resetState();
	_stillTicks = _stillIndex = _gameOverTicks = 0;
	_pendingClockTickDelta = 0;
	_sceneChoiceMoveButtonIndex = _sceneChoiceButtonCount = 0;
	_sceneChoiceActive = false;
	clearTimedCaptions();
	_queuedMoviePosition = 0;
	_screenModeBeforeMovie = 0;
}

void OlmEngine::processGameStateDispatcher(bool runScript) {
	_script.setHalted(false);
	uint32 refusedCode = 0, refusedSequence = 0;
	for (uint32 pass = 0;; pass++) {
		if (pass == kMaxDispatcherPasses) {
			warning("OlmEngine::processGameStateDispatcher(): The script shows no screen after %u passes", pass);
			_script.setHalted(true);
			return;
		}
		if (shouldQuit() || _script.halted())
			return;
		checkCurrentMediaPathReady();
		if (_script.halted())
			return;
		if (showPendingStillImageScreen())
			return;
		if (processPendingMovieRequest())
			return;
		const uint32 sequence = state(kStateSequenceId);
		if (runScript)
			_script.executeCurrentScriptSequence();
		if (_script.halted())
			return;
		const uint32 code = state(kStateDispatcherCode);
		if (code > kLastDispatcherCode) {
			warning("OlmEngine::processGameStateDispatcher(): Invalid dispatcher control code %u", code);
			_script.setHalted(true);
			return;
		}
		bool shown = false;
		switch (code) {
		case 0:
			break;
		case 1:
			shown = showActiveSceneChoiceControls();
			break;
		case 2:
			shown = dispatchMapMoveControls();
			break;
		case 3:
			shown = dispatchComputerMainControls();
			break;
		case 4:
			shown = dispatchComputerDetailControls();
			break;
		case 5:
			shown = dispatchGameOverScreen();
			break;
		default:
			shown = dispatchEndingStillDisplayState();
			break;
		}
		if (shown)
			return;
		// Without the script the next pass would find the same state and show
		// nothing again.
		if (!runScript)
			return;
		// The same screen refused again after the same sequence: the script
		// cannot move on by itself.
		if (code != 0 && code == refusedCode && sequence == refusedSequence) {
			warning("OlmEngine::processGameStateDispatcher(): Dispatcher code %u failed again after sequence %u", code,
			        sequence);
			_script.setHalted(true);
			return;
		}
		if (code != 0) {
			refusedCode = code;
			refusedSequence = sequence;
		}
	}
}

void OlmEngine::jumpToCheatSequence(uint32 id) {
	if (id == 0 || 2 * (uint64)id > _checkBin.size()) {
		warning("OlmEngine::jumpToCheatSequence(): Invalid sequence id %u", id);
		return;
	}
	stopActiveMovie();
	stopSceneIdleMovie();
	stopMapMoveMovie();
	restoreActiveCaptionBackingRect();
	freeSceneChoiceBacking();
	_script.setHalted(false);
	_mapControlsActive = _sceneChoiceActive = false;
	state(kStatePendingMovie) = 0;
	state(kStatePendingStill) = 0;
	state(kStateDispatcherCode) = 0;
	state(kStateSequenceId) = id;
	processGameStateDispatcher(true);
}

} // namespace Olm
