// The hospital bathroom: the cabinet and faucet sequences, item 12, the
// look-and-turn remarks and the send-back to the ward.

#include "dashwick/rooms/chapter1/scene2080.h"

#include "common/textconsole.h"

#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The bytes of the hospital block this room reads and writes.
enum BathroomByte : uint8 {
	// Each value indexes `_story.hospital`. Item 12's byte is 0 at first, 2 after looking (305)
	// and 1 after taking (306).
	kItem11Taken = 5,
	kItem12State = 6,
	kItemPlaced = 9,
	kDecoyBuilt = 10,
	kWasSentBack = 11,
	kItem19Examined = 12
};

// `kGlassState` indexes `_inventory.hospitalStates`, and 1 there means the faucet has filled the
// glass. `kCabinetRest` is the cabinet picture shown when no cabinet sequence runs.
const uint kGlassState = 0;
const uint32 kFrameTime = 80;
const uint kCabinetRest = 42;
const Common::Point kSoundPoint(600, 200);

// Reply codes by item (row, 1 to 19) on hotspot (column, 1 to 9).
const uint8 kDefaultReplies[19][9] = {
    {19, 20, 1, 5, 1, 0, 1, 1, 19}, {19, 5, 1, 5, 1, 0, 1, 1, 19},  {19, 5, 1, 5, 1, 0, 1, 1, 19},
    {19, 5, 1, 5, 1, 0, 1, 1, 19},  {19, 5, 1, 5, 1, 0, 1, 1, 19},  {19, 5, 1, 5, 1, 0, 1, 1, 19},
    {19, 5, 1, 5, 1, 0, 1, 1, 19},  {19, 5, 1, 5, 1, 0, 1, 1, 19},  {19, 5, 1, 20, 1, 0, 1, 1, 19},
    {19, 5, 1, 5, 1, 0, 1, 1, 19},  {19, 17, 1, 24, 1, 0, 1, 1, 19}, {19, 5, 1, 1, 1, 0, 1, 1, 19},
    {19, 0, 1, 17, 1, 0, 1, 1, 19}, {19, 5, 1, 5, 1, 0, 1, 1, 19},  {19, 17, 1, 24, 1, 0, 1, 1, 19},
    {19, 20, 1, 5, 1, 0, 1, 1, 19}, {19, 20, 1, 5, 1, 0, 1, 1, 19}, {19, 20, 1, 5, 1, 0, 1, 1, 19},
    {19, 20, 1, 5, 1, 0, 1, 1, 19},
};

/** The faucet's picture for each sequence frame: 0, 0, 1 up to 37, 22 down to 0. */
struct FaucetPictures {
	uint8 list[62];
	// The constructor fills the table at compile time with 2 + 37 + 23 = 62 entries. Index 2 shows
	// picture 1, index 38 picture 37, index 39 drops back to 22, and index 61 ends on 0.
	constexpr FaucetPictures() : list() {
		uint n = 0;
		list[n++] = 0;
		list[n++] = 0;
		for (uint8 f = 1; f <= 37; ++f)
			list[n++] = f;
		for (int f = 22; f >= 0; --f)
			list[n++] = (uint8)f;
	}
};
constexpr FaucetPictures kFaucetPictures;

} // namespace

Common::U32String Scene2080::hotspotName(uint8 hotspot) const {
	// Once item 12 has been looked at (state 2), hotspot 4 takes item 12's name.
	if (hotspot == 4 && _story.hospital[kItem12State] == 2)
		return _strings.itemName(1, 12);
	return HospitalRoom::hotspotName(hotspot);
}

bool Scene2080::loadCustomResources() {
	// `&&` stops at the first load that fails: cabinet frames from chunk 6, then foreground layers
	// 0 and 1 from chunks 7 and 8.
	return _cabinetAnimation.load(_archive, 6, 43) && loadForeground(0, 7, false) && loadForeground(1, 8, false);
}

bool Scene2080::applyCustomBackgroundPatches() {
	// Patch 5 is applied only after item 12 is taken (state 1). Otherwise there is nothing to do
	// and this succeeds.
	return _story.hospital[kItem12State] != 1 || applyPatch(5);
}

void Scene2080::applyCustomHotspotState() {
	const uint hotspots = 256;
	// Hotspot 4 is removed only after item 12 is taken. A short table is left as is.
	if (_story.hospital[kItem12State] != 1 || _table.size() < 2 * hotspots)
		return;
	for (uint c = 0; c < hotspots; ++c) {
		if (_table[hotspots + c] == 4)
			_table[hotspots + c] = 0;
	}
}

int8 Scene2080::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	// Looking at hotspot 4 empty-handed after item 12 was looked at returns 0 instead of the given
	// approach.
	if (hotspot == 4 && !use && !item && _story.hospital[kItem12State] == 2)
		return 0;
	return approach;
}

uint16 Scene2080::defaultItemAction(uint8 item, uint8 hotspot) const {
	// Out-of-range pairs give 1. Otherwise the table is read at row item-1 and column hotspot-1.
	if (item < 1 || item > 19 || hotspot < 1 || hotspot > 9)
		return 1;
	return kDefaultReplies[item - 1][hotspot - 1];
}

void Scene2080::runCustomEntrySequence() {
	_audio.playEffect(48, 100, 0, false);
	walkTo(Common::Point(227, 546), 1, true, false, true);
}

// --- Actions ------------------------------------------------------------------------

int Scene2080::dispatchCustomSceneAction(uint16 action) {
	uint8 *h = _story.hospital;
	// Every sequence starts from stage 0 and index 0 with `_frameTime` set to now.
	// `updateCustomSequence` derives its frame count from that time.
	const auto beginSequence = [this](uint16 which) {
		_animationAction = which;
		_animationFrames.clear();
		_inventoryStage = 0;
		_animationIndex = 0;
		_frameTime = _now;
	};
	switch (action) {
	case 302:
		beginSequence(302);
		return 1;
	case 303:
	// Both actions leave for ward sub-room 2021.
	case 304:
		leaveHospitalRoom(2021, Common::Point(1265, 546), 5);
		return 1;
	case 305:
		line(3, h[kItem12State] == 2 ? 1 : 0);
		h[kItem12State] = 2;
		return 1;
	case 306:
		// The state becomes 1 before the pickup, so the patch and hotspot rules see item 12 as
		// gone.
		h[kItem12State] = 1;
		pickUp(12, 18, (uint8)_random.getRandomNumber(2), true, 255, 0);
		return 2;
	case 307:
		// A full glass only gets a remark. Otherwise the faucet frames are loaded here, and a
		// failed load is a fatal error.
		if (_inventory.hospitalStates[kGlassState] == 1) {
			line(4, 1);
			return 1;
		}
		if (!_faucetAnimation.load(_archive, 4, 38))
			error("Cannot load Dashwick bathroom faucet animation");
		beginSequence(307);
		return 1;
	case 308:
		line(2, h[kWasSentBack]);
		return 1;
	case 311:
	case 320:
		// The sequence opens with variant 0 of the remark. `updateLookAndTurn` closes it with
		// variant 1.
		line(action == 311 ? 6 : 15, 0);
		beginSequence(action);
		return 1;
	case 312:
	case 316:
		line(action == 312 ? 7 : 11, h[kItem19Examined]);
		return 1;
	default:
		return 0;
	}
}

// --- Sequences ----------------------------------------------------------------------

bool Scene2080::updateCustomSequence() {
	uint8 *h = _story.hospital;
	// The send-back is checked on every update, whatever sequence runs. It fires once, after the
	// item is placed and the decoy is built, and only while the hero is not walking. Setting
	// `kWasSentBack` first keeps it from repeating.
	if (!h[kWasSentBack] && h[kItemPlaced] && h[kDecoyBuilt] && !walking()) {
		h[kWasSentBack] = 1;
		changeRoom(2023, Common::Point(1075, 534), 7);
	}
	// `t` counts whole frames since `_frameTime`. For example, a difference of 400 gives 5.
	const uint32 t = (_now - _frameTime) / kFrameTime;
	switch (_animationAction) {
	case 302:
		updateCabinet(t);
		break;
	case 307:
		updateFaucet(t);
		break;
	case 311:
	case 320:
		updateLookAndTurn();
		break;
	default:
		break;
	}
	return true;
}

bool Scene2080::advanceTo(uint32 frame, uint32 mark) {
	// This is true only on the call that moves the index from at or below `mark` to past it. For
	// example, index 10 to frame 12 with mark 11 passes. Later calls start past the mark, so each
	// sound plays once.
	const bool passed = _animationIndex <= mark && frame > mark;
	_animationIndex = frame;
	return passed;
}

// The cabinet runs in stages. Stage 0 opens it to frame 19, stage 1 waits for the remark, and
// stage 2 either hands over item 11 (the first time) or closes it.
void Scene2080::updateCabinet(uint32 t) {
	uint8 *h = _story.hospital;
	switch (_inventoryStage) {
	case 0:
		// Frame 11 of the opening sequence sounds effect 31.
		if (advanceTo(MIN<uint32>(t, 19), 11))
			_audio.playEffectAt(31, kSoundPoint, 100, 0, false);
		// At t = 19 the cabinet is open. The remark is variant 2 if item 11 is already taken, else
		// 3.
		if (t > 18) {
			_inventoryStage = 1;
			_animationIndex = 19;
			line(1, h[kItem11Taken] ? 2 : 3);
		}
		break;
	case 1:
		if (speaking())
			break;
		// Resetting `_frameTime` restarts `t` from 0 for stage 2.
		_inventoryStage = 2;
		_animationIndex = 0;
		_frameTime = _now;
		break;
	default:
		if (!h[kItem11Taken]) {
			// The first time, the hero reaches in over 12 frames, and at frame 12 the sequence
			// ends with item 11.
			_animationIndex = MIN<uint32>(t, 12);
			if (t >= 12) {
				_animationAction = 0;
				h[kItem11Taken] = 1;
				pickUp(11, 1, 1, false, 255, 0);
			}
			break;
		}
		// On later visits the cabinet closes over 19 frames, with effect 30 as frame 1 is passed.
		if (advanceTo(MIN<uint32>(t, 19), 1))
			_audio.playEffectAt(30, kSoundPoint, 80, 0, false);
		if (t >= 19)
			_animationAction = 0;
		break;
	}
}

void Scene2080::updateFaucet(uint32 t) {
	// The index runs to 62, one past the last table entry. Drawing clamps it to 61.
	if (advanceTo(MIN<uint32>(t, 62), 19))
		_audio.playEffectAt(38, kSoundPoint, 80, 0, false);
	if (t <= 61)
		return;
	// At t = 62 the sequence ends and the glass state becomes 1. Item 13 is removed and picked up
	// again with text 4.
	_animationAction = 0;
	_inventory.hospitalStates[kGlassState] = 1;
	_inventory.remove(13);
	pickUp(13, 4, 0, false, 255, 0);
}

void Scene2080::updateLookAndTurn() {
	// Each step waits until speech and walking are done.
	if (speaking() || walking())
		return;
	if (_inventoryStage == 0) {
		_inventoryStage = 1;
		// Walking to the current position with facing 4 only turns the hero. The next call, after
		// the turn, gives the closing remark.
		walkTo(_position, 4, true, false, true);
		return;
	}
	const uint16 action = _animationAction;
	_animationAction = 0;
	line(action == 311 ? 6 : 15, 1);
}

// --- Drawing ------------------------------------------------------------------------

uint Scene2080::cabinetFrame() const {
	// Outside the cabinet sequence the cabinet shows its rest picture.
	if (_animationAction != 302)
		return kCabinetRest;
	const uint32 frame = _animationIndex;
	switch (_inventoryStage) {
	case 0:
		return MIN<uint32>(frame, 19);
	case 1:
		// While the remark plays, the picture follows the speech frame from 19 and is capped at
		// 42.
		return MIN<uint>(19 + speechFrame(), kCabinetRest);
	default:
		if (!_story.hospital[kItem11Taken])
			return frame == 0 ? 19 : MIN<uint32>(frame + 30, kCabinetRest);
		// Closing counts back from 19. Frame 18 or later shows picture 1.
		return 19 - MIN<uint32>(frame, 18);
	}
}

void Scene2080::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	_cabinetAnimation.draw(surface, cabinetFrame(), _cameraX, 0);
	if (_animationAction == 307)
		_faucetAnimation.draw(surface, kFaucetPictures.list[MIN<uint32>(_animationIndex, 61)], _cameraX, 0);
}

void Scene2080::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	if (!shouldDrawActor())
		return;
	// Layer 1 covers the hero left of x 300 and layer 0 right of x 350. Between them neither is
	// drawn.
	if (_position.x < 300)
		drawForeground(surface, 1);
	else if (_position.x > 350)
		drawForeground(surface, 0);
}

} // namespace Dashwick
} // namespace Velmora
