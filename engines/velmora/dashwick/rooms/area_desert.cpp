// The desert's rules: its start, its frame, its spots, its exits and the plan.

#include "dashwick/rooms/room_scene.h"

#include "common/textconsole.h"

#include "dashwick/state/desert_bytes.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {

// Raises the start flag so the shared check below runs the entry sequence, with the ambient audio
// forced to restart.
void DashwickRoomScene::startDesert() {
	_chapterStarted = true;
	resumeAmbientAudio(true);
	if (_chapterStarted) {
		_chapterStarted = false;
		runCustomEntrySequence();
	}
}

// Clears the flag before the entry sequence so the sequence runs once per chapter start.
void DashwickRoomScene::resumeDesert() {
	resumeAmbientAudio(_chapterStarted);
	if (_chapterStarted) {
		_chapterStarted = false;
		runCustomEntrySequence();
	}
}

void DashwickRoomScene::updateDesert(uint32 elapsed) {
	// While the plan is presented the room stands still until the last remark is said.
	if (_inventoryPresentation) {
		if (!speaking())
			_inventoryPresentation = false;
		return;
	}
	if (updateCustomSequence())
		return;
	updateRoomAnimation();
	if (speechBlocking())
		return;
	updateConversation();
	advanceCustomGameplayLoop(elapsed);
	runDeferredAction();
	if (!_animationAction)
		takeQueuedExit();
}

void DashwickRoomScene::visitDesertRoom(uint8 spot, uint8 lines) {
	assert(spot < ARRAYSIZE(_story.desertSpots));
	if (_story.desertSpots[spot])
		return;
	_story.desertSpots[spot] = 1;
	for (uint8 v = 0; v < lines; ++v)
		say(0, v, false, 0, 0);
}

// Without a record, rooms 5030 to 5032 share one entry point; other rooms only warn and queue no
// exit.
void DashwickRoomScene::leaveDesertRoom(uint16 room) {
	Common::Point entry;
	if (const DashwickRoom *record = findDashwickRoom(room)) {
		entry = record->start;
	} else if (room >= 5030 && room <= 5032) {
		entry = Common::Point(1167, 468);
	} else {
		warning("Dashwick: scene %u is not implemented yet", room);
		return;
	}
	stopAmbientSpeech();
	queueExit(room, entry, 3);
}

void DashwickRoomScene::reviewDesertPlan(uint8 variant) {
	_story.desert[kDesertPlanReviewed] = 1;
	pickUp(23, 65535, 0, false, 255, 0);
	_inventoryPresentation = true;
	say(174, 0);
	if (variant)
		say(174, variant);
	const uint8 *plan = _inventory.desertStates;
	if (plan[9] && plan[10] && plan[11]) {
		say(174, 4);
		if (findDashwickRoom(5062))
			leaveDesertRoom(5062);
		else
			warning("Dashwick: scene %u is not implemented yet", 5062);
	}
}

} // namespace Velmora
