// The hospital's rules: its resume, its frame with the music rotation, and
// exits that wait for the door's sound.

#include "dashwick/rooms/room_scene.h"

#include "dashwick/sound/audio.h"

namespace Velmora {

void DashwickRoomScene::resumeHospital() {
	if (filmRunning())
		return; // the entry sequence stays owed
	resumeAmbientAudio(_chapterStarted);
	if (_chapterStarted) {
		runCustomEntrySequence();
		_chapterStarted = false;
	}
}

void DashwickRoomScene::updateHospital(uint32 elapsed) {
	advanceCustomGameplayLoop(elapsed);
	if (!updateCustomSequence())
		updateRoomAnimation();
	if (filmRunning() || nextRoom || speechBlocking())
		return;
	// Music cues 12..15 in turn, with a pause of 0, 60, 30 or 15 s between them.
	_audio.updateBackgroundMusic(_now, _random, 12, 4, 100, -1);
	if (_queuedRoom && !_audio.effectPlaying(0))
		copyQueuedExit();
}

void DashwickRoomScene::leaveHospitalRoom(uint16 room, Common::Point position, uint8 facing) {
	queueExit(room, position, facing);
	_audio.playEffect(47, 100, 0, false);
}

} // namespace Velmora
