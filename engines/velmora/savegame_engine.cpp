// The engine's save and load hooks. They live apart from the body format so
// that the loader (and its fuzz target) does not pull in the whole engine.

#include "common/debug.h"

#include "savegame.h"
#include "scene_table.h"
#include "velmora.h"

namespace Velmora {

bool VelmoraEngine::canLoadGameStateCurrently(Common::U32String *message) {
	(void)message;
	return _gameplayState.gameplayState != 0;
}

bool VelmoraEngine::canSaveGameStateCurrently(Common::U32String *message) {
	(void)message;
	return isImplementedGameplayState(_gameplayState.gameplayState) && _inGameplayMenu;
}

Common::Error VelmoraEngine::saveGameStream(Common::WriteStream *stream, bool isAutosave) {
	(void)isAutosave;
	if (!canSaveGameStateCurrently(nullptr))
		return Common::Error(Common::kWritingFailed, "Cannot save while a Velmora Grumlets scene action is running");
	if (!stream)
		return Common::Error(Common::kWritingFailed);
	return writeSaveBody(_gameplayState, *stream);
}

Common::Error VelmoraEngine::loadGameStream(Common::SeekableReadStream *stream) {
	if (!stream)
		return Common::Error(Common::kReadingFailed);
	Common::Error result = readSaveBody(*stream, _gameplayState);
	if (result.getCode() != Common::kNoError)
		return result;
	// The player's present audio and subtitle settings win over the saved ones.
	syncSoundSettings();
	_leaveCurrentFlow = true;
	debugC(1, kDebugEngine, "Loaded gameplay state 0x%04x", _gameplayState.gameplayState);
	return Common::Error(Common::kNoError);
}

Common::Error VelmoraEngine::syncGameStream(Common::Serializer &s) {
	syncGameplayState(s, _gameplayState);
	const bool failed = s.isLoading() ? s.getReadStream()->err() : s.getWriteStream()->err();
	return failed ? Common::Error(Common::kReadingFailed) : Common::Error(Common::kNoError);
}

void VelmoraEngine::normalizeLoadedGameState() {
	Velmora::normalizeLoadedGameState(_gameplayState);
}

} // namespace Velmora
