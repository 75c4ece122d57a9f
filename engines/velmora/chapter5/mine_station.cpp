/*
 * Implements MineStation's shared station behaviour plus free helpers used by chapter 5's rooms.
 * _mineCartRumbleActive is set by runLayerCartArrival and kept audible by keepCartRumbling. It is
 * cleared by the stop frame, by the kRumbleOffHook frame hook, or when the arrival ends. Rides
 * back to the hub write kStateHubReturn only after an uninterrupted walk or a finalizable chain.
 * The floor scan, region slopes, dialogue navigation and hotel helpers work only on their
 * arguments.
 */
#include "chapter5/mine_station.h"

#include "chapter5/chapter5_state.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

namespace {

const uint16 kRumbleSample = 24;
const uint16 kStopSample = 22;
const uint8 kPaceLimit = 13;
const uint16 kDepartureSample = 21;
const uint16 kPickupSample = 1;
const uint8 kFullVolume = 100;
const uint8 kNoTurn = 255;
const int kBottomRow = 479;

} // namespace

MineStation::MineStation(VelmoraEngine *engine, uint16 room)
    : PlayableScene(engine, Chapter5::roomConfig(room)), _mineCartRumbleActive(false) {}

void MineStation::rideBackToHub(int cartX, int cartY) {
	walkActiveActorTo(cartX, cartY, kNoTurn, 0, false);
	// An interrupted walk leaves the room state as it was, with no departure sound.
	if (roomInterrupted(*this))
		return;
	playRoomSample(*this, kDepartureSample, kFullVolume);
	setRoomState(*this, Chapter5::kStateHubReturn);
}

void MineStation::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	// Only hook 200 matters here; the frame number is not used.
	if (hook == kRumbleOffHook)
		_mineCartRumbleActive = false;
}

void MineStation::rideBackInSequence(int cartX, int cartY) {
	BlockingSequence sequence(*this);
	SceneActorPose pose;
	pose.x = cartX;
	pose.y = cartY;
	pose.facing = kNoTurn;
	sequence.actorPath(pose, 0, false).sound(kDepartureSample, kFullVolume);
	// If the chain may not be committed, the room state stays as it was.
	if (sequence.canFinalize())
		setRoomState(*this, Chapter5::kStateHubReturn);
}

void MineStation::sayArrivalRemarkOnce(uint16 flag) {
	// A remark already heard is skipped, as is one reached during an interruption. The flag is set
	// only after an uninterrupted line, so a cut-off remark plays again on the next arrival.
	if (roomFlag(*this, flag) || roomInterrupted(*this))
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		roomFlag(*this, flag) = 1;
}

void MineStation::keepCartRumbling() {
	if (_mineCartRumbleActive && !soundPlayer(0).isPlaying())
		playRoomSample(*this, kRumbleSample, kFullVolume);
}

void MineStation::playPickupSound() {
	playRoomSample(*this, kPickupSample, kFullVolume);
}

void MineStation::runLayerCartArrival(const LayerCartArrival &arrival) {
	// An invalid chunk returns before the actor is swapped out or any layer is shown.
	if (!_resources.chunkTable.isValidChunk(arrival.chunk))
		return;
	const bool replacedActor = _overlayPlayer.replacesActor;
	_overlayPlayer.replacesActor = true;
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(arrival.layer);
	if (layer) {
		// The sprite starts at frame 0, with its previous image set to the current one and no
		// change pending.
		layer->sprite.frame = 0;
		layer->sprite.previousImage = layer->sprite.image();
		layer->sprite.imageChanged = false;
		layer->sprite.visible = true;
	}
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	// A true result from the fade skips every step, but the cleanup below still runs.
	if (!fadePaletteFromBlack()) {
		_mineCartRumbleActive = arrival.holdsRumble;
		playRoomSample(*this, kRumbleSample, kFullVolume);
		for (uint8 step = 0; step < arrival.steps && !roomInterrupted(*this); step++) {
			// pace is promoted to int, so a pace of 13 or more gives divisor 1. Example: stepBase
			// 600 with pace 3 waits 600 / 10 = 60 ms, and with pace 12 the full 600 ms.
			const uint32 divisor = MAX(kPaceLimit - arrival.pace[step], 1);
			if (waitSceneMillis(arrival.stepBase / divisor, false))
				break;
			// Step n shows frame n + 1, and the clank comes at the step whose new frame equals
			// stopFrame.
			_layerStack.setLayerFrame(arrival.layer, (uint8)(step + 1));
			if (step + 1 == arrival.stopFrame) {
				_mineCartRumbleActive = false;
				playRoomSample(*this, kStopSample, kFullVolume);
			}
			drawPlayableComposite();
			presentFrame(nullptr, nullptr, true);
		}
	}
	// The rumble is cleared however the loop ended, even when holdsRumble kept it on.
	_mineCartRumbleActive = false;
	if ((layer = _layerStack.activeLayer(arrival.layer)))
		layer->sprite.visible = false;
	_overlayPlayer.replacesActor = replacedActor;
}

void scanStationFloorColumn(const PlayableScene &scene, int x, int &y) {
	// Example: for y = 100 with the column walkable only at row 50, the downward scan of 101 to
	// 478 finds nothing, then the upward scan from 479 returns 50. For y = 600 the downward scan
	// is skipped and the upward one starts at 479.
	int row = MAX(y + 1, 1);
	if (y < kBottomRow) {
		for (; row < kBottomRow; row++) {
			if (scene.walkableMaskAt(x, row)) {
				y = row;
				return;
			}
		}
	}
	for (row = MIN(MAX(row, y), kBottomRow); row > 0; row--) {
		if (scene.walkableMaskAt(x, row)) {
			y = row;
			return;
		}
	}
	y = 0;
}

} // namespace Velmora

namespace Velmora {

bool applyRegionSlope(PlayableScene &scene, const RegionSlope *rows, uint32 count, const uint8 *table, uint8 current,
                      uint8 next, int &facing, bool &restoreStepDeltas) {
	// The first matching row wins. restoreStepDeltas is only ever set here, so the caller's value
	// stands when no matching row has steps.
	for (uint32 i = 0; i < count; i++) {
		const RegionSlope &row = rows[i];
		if (row.current != current || row.next != next)
			continue;
		facing = row.facing;
		if (row.steps) {
			copyFacingStepDeltas(scene, table, row.facing);
			restoreStepDeltas = true;
		}
		return true;
	}
	return false;
}

bool followDialogueNavigation(const DialogueChoiceRecord &record, int &level, uint8 &menu) {
	// Navigation 2 at level 0 changes neither level nor menu. Navigation 4 from level 1 goes to
	// level 0 and still takes the record's menu.
	switch (dialogueNavigation(record)) {
	case 0:
		return false;
	case 1:
		menu = dialogueNextMenu(record);
		level++;
		break;
	case 2:
		if (level > 0) {
			menu = dialogueNextMenu(record);
			level--;
		}
		break;
	case 4:
		menu = dialogueNextMenu(record);
		level = MAX(level - 2, 0);
		break;
	default:
		break;
	}
	return true;
}

} // namespace Velmora

namespace Velmora {

void setElevatorItemsApproach(PlayableScene &scene, uint8 strip, const ScenePoint &car, uint8 carFacing,
                              const ScenePoint &wait, uint8 waitFacing) {
	// All three items get the same point and facing.
	const bool intoCar = strip == 5;
	for (uint8 item : {2, 3, 4})
		scene.hotspotTable().setActionInteraction(item, intoCar ? car : wait, intoCar ? carFacing : waitFacing);
}

AmbientAudioProfile hotelAmbientAudioProfile(uint8 loopingSample, uint8 volume, bool withSound) {
	// Starts from the mine profile and overwrites its period, sound mode, looping sample and
	// volume. It then clears the random-sample fields and the per-sample volume table it
	// inherited.
	AmbientAudioProfile profile = createMineAmbientAudioProfile(11, 5, 50);
	profile.periodMs = kAmbientPeriodMs;
	profile.soundMode = withSound ? AmbientAudioProfile::kLoopingSound : AmbientAudioProfile::kNoSound;
	profile.loopingSample = loopingSample;
	profile.soundVolume = volume;
	profile.firstRandomSample = profile.randomSampleCount = profile.randomSampleChance = 0;
	profile.sampleVolumes = nullptr;
	profile.sampleVolumeCount = 0;
	return profile;
}

} // namespace Velmora
