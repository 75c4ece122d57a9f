// The hospital's rules: its resume, its frame with the music rotation, the
// machine's sequence of reply 54, the panel frames it shows, and exits that
// wait for the door's sound.

#include "dashwick/rooms/room_scene.h"

#include "dashwick/sound/audio.h"

namespace Velmora {

namespace {

const uint16 kMachineReply = 54;

} // namespace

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
	// Music cues 12..15 in turn, with a pause of 0, 60, 30 or 15 s between them.
	const auto music = [this] { _audio.updateBackgroundMusic(_now, _random, 12, 4, 100, -1); };
	if (_animationAction == kMachineReply) {
		music();
		updateHospitalInventory();
		return;
	}
	advanceCustomGameplayLoop(elapsed);
	if (!updateCustomSequence())
		updateRoomAnimation();
	if (filmRunning() || nextRoom || speechBlocking())
		return;
	music();
	if (_queuedRoom && !_audio.effectPlaying(0))
		copyQueuedExit();
}

void DashwickRoomScene::leaveHospitalRoom(uint16 room, Common::Point position, uint8 facing) {
	queueExit(room, position, facing);
	_audio.playEffect(47, 100, 0, false);
}

bool DashwickRoomScene::sayHospitalInventory(const DashwickInventory::Reply &reply) {
	if (reply.text != kMachineReply)
		return false;
	say(kMachineReply, 1);
	deferAction(kMachineReply);
	_inventoryStage = 0;
	return true;
}

void DashwickRoomScene::updateHospitalInventory() {
	if (speaking())
		return;
	const uint32 t = _now - _frameTime;
	const auto next = [this] {
		++_inventoryStage;
		_frameTime = _now;
	};
	const auto settled = [this, t](uint channel) { return !_audio.effectPlaying(channel) || t >= 1500; };
	switch (_inventoryStage) {
	case 0:
		next();
		break;
	case 1:
		if (t >= 540) {
			_audio.playEffect(32, 100, 0, false);
			next();
		}
		break;
	case 2:
		if (settled(0)) {
			_audio.playEffect(33, 100, 0, false);
			next();
		}
		break;
	case 3: {
		if (!settled(0))
			break;
		// The machine hands out what the hero still lacks, else one of two remarks.
		uint8 item = 0;
		if (!_inventory.contains(9)) {
			item = 9;
			_animationIndex = 2;
		} else if (_inventory.contains(17) && !_inventory.hospitalStates[4] && !_inventory.contains(10)) {
			item = 10;
			_animationIndex = 4;
		} else {
			_animationIndex = _random.getRandomBit() ? 3 : 5;
		}
		if (item) {
			_inventory.add(item, false);
			_audio.playEffect(1, 100, _audio.effectPlaying(0) ? 1 : 0, false);
		}
		_audio.playEffect(32, 100, 1, false);
		next();
		break;
	}
	case 4:
		if (settled(1))
			next();
		break;
	case 5:
		if (t >= 660) {
			_animationAction = 0;
			say(kMachineReply, (uint8)_animationIndex);
		}
		break;
	default:
		_frameTime = _now;
		break;
	}
}

uint8 DashwickRoomScene::inventoryFrame() const {
	if (_inventory.handling())
		return _inventory.handlingFrame();
	if (_gameType != kDashwickFullGame || _room < 2000 || _room > 2999 || _animationAction != kMachineReply)
		return DashwickInventory::kNoFrame;
	const uint32 s = (_now - _frameTime) / 60;
	switch (_inventoryStage) {
	case 1:
		return (uint8)(84 + MIN<uint32>(s, 8));
	case 2:
	case 3:
	case 4:
		return 92;
	case 5:
		return s <= 9 ? (uint8)(93 + s) : 0;
	default:
		return DashwickInventory::kNoFrame;
	}
}

} // namespace Velmora
