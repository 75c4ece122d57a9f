// The museum's rules: its start and resume, its frame, its deferred actions
// that reach the room as the end of an animation, inventory replies that
// say only their first line or play a picture or a sounding sequence, the
// hero's poses in the demo, and exits taken at once.

#include "dashwick/rooms/room_scene.h"

#include "common/textconsole.h"

#include "dashwick/sound/audio.h"

namespace Velmora {

namespace {

/** A museum inventory sequence: an effect, then what follows it once it ends (at most 1.5 s). */
struct MuseumSequence {
	uint16 action;
	uint16 cue;
	uint8 volume;
};

const MuseumSequence kMuseumSequences[] = {
    {115, 60, 90},
    {116, 40, 70},
    {117, 56, 90},
    {121, 45, 100},
};

const uint32 kMuseumSequenceWait = 1500;

} // namespace

void DashwickRoomScene::startMuseum() {
	_inventory.startChapter(2);
	_chapterStarted = true;
	if (filmRunning())
		return; // the entry sequence stays owed
	resumeAmbientAudio(true);
	prepareCustomGameplayLoop();
	if (_chapterStarted) {
		_chapterStarted = false;
		runCustomEntrySequence();
	}
}

void DashwickRoomScene::resumeMuseum() {
	if (filmRunning())
		return;
	resumeAmbientAudio(_chapterStarted);
	prepareCustomGameplayLoop();
	if (_chapterStarted) {
		_chapterStarted = false;
		runCustomEntrySequence();
	}
}

void DashwickRoomScene::updateMuseum(uint32 elapsed) {
	advanceCustomGameplayLoop(elapsed);
	updateRoomAnimation();
	if (filmRunning() || nextRoom || speechBlocking())
		return;
	updateConversation();
	if (!actionDeferred() || speaking() || _conversation || walking())
		return;
	if (updateMuseumInventory())
		return;
	const uint16 action = _animationAction;
	_animationAction = 0;
	finishCustomAnimation(action);
}

bool DashwickRoomScene::updateMuseumInventory() {
	const MuseumSequence *sequence = nullptr;
	for (const MuseumSequence &s : kMuseumSequences) {
		if (s.action == _animationAction)
			sequence = &s;
	}
	if (!sequence)
		return false;
	if (_inventoryStage == 0) {
		_audio.playEffect(sequence->cue, sequence->volume, 0, false);
		_frameTime = _now;
		_inventoryStage = 1;
		return true;
	}
	if (_audio.effectPlaying(0) && _now - _frameTime < kMuseumSequenceWait)
		return true;
	_animationAction = 0;
	switch (sequence->action) {
	case 115:
		say(115, 1);
		break;
	case 116:
		say(116, 1);
		break;
	case 117:
		pickUp(12, 117, 1, true, 255, 0);
		break;
	default:
		say(121, 2);
		break;
	}
	return true;
}

bool DashwickRoomScene::sayMuseumInventory(const DashwickInventory::Reply &reply) {
	const uint16 t = reply.text;
	const uint8 l = reply.line;
	const bool demo = _gameType == kDashwickMuseumDemo;
	const auto beginSequence = [this](uint16 action) {
		deferAction(action);
		_inventoryStage = 0;
	};
	if (t == 0)
		return true;
	if (t == 102) {
		// The crucifix, before and after it was examined.
		const bool examined = _inventory.museumStates[1] != 0;
		const char *name = demo ? (examined ? "am_crlim.obt" : "am_crsuc.obt") : nullptr;
		playBuiltInventoryFilm(examined ? 144 : 143, name, 102, examined ? 1 : 0, 'D');
		return true;
	}
	if (t == 108) {
		_inventory.museumStates[0] = 1;
		say(108, _story.museum[22] ? 1 : 0);
		return true;
	}
	if (demo && t == 52) {
		say(52, (uint8)_random.getRandomNumber(2));
		return true;
	}
	if (demo && t == 115 && l == 1) {
		beginSequence(115);
		return true;
	}
	say(t, t == 112 ? _story.museum[8] : l);
	if (demo && ((t == 116 && l == 0) || (t == 117 && l == 0) || (t == 121 && l == 1)))
		beginSequence(t);
	return true;
}

void DashwickRoomScene::setMuseumInventorySpeechPoses(uint16 text, uint8 variant, uint first) {
	uint8 pose = 0;
	// The pose of the second-to-last line of the queue, when it differs.
	int secondToLast = -1;
	switch (text) {
	case 2:
		pose = 1;
		break;
	case 4:
	case 5:
	case 11:
	case 21:
		pose = (uint8)(2 * _random.getRandomNumber(1));
		break;
	case 6:
		pose = (uint8)_random.getRandomNumber(1);
		break;
	case 17:
		pose = 2;
		break;
	case 20:
		pose = variant == 0 ? 1 : 0;
		break;
	case 50:
		secondToLast = 2;
		break;
	case 52:
		if (variant == 2)
			pose = 1;
		else if (variant == 0)
			secondToLast = 1;
		break;
	case 115:
	case 116:
	case 117:
		pose = restoredContent && variant == 1 ? 3 : 0;
		break;
	case 121:
		pose = restoredContent && variant == 2 ? 3 : 0;
		break;
	default:
		break;
	}
	const uint32 size = _speechQueue.size();
	for (uint32 i = first; i < size; ++i)
		_speechQueue[i].pose = secondToLast >= 0 && i + 2 == size ? (uint8)secondToLast : pose;
}

void DashwickRoomScene::deferMuseumAction(uint16 action) {
	deferAction(action);
	_inventoryStage = 0;
}

void DashwickRoomScene::refreshMuseum() {
	if (!rebuildBackground())
		error("Cannot update Dashwick museum room %u", _room);
	updateMaps();
}

void DashwickRoomScene::leaveMuseumRoom(uint16 room, Common::Point position, uint8 facing, bool sound) {
	runExitSideEffectsAfterLoop();
	nextRoom = room;
	entryPosition = position;
	entryFacing = facing;
	exitSound = sound ? 1 : 0;
}

} // namespace Velmora
