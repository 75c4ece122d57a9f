/*
 * Runs a chapter 4 room with several doors. Entry looks up a pose by arrival state, fades in and
 * may walk the actor. The gameplay tick plays ambient accents and rotates a block of palette
 * entries every 300 ms. The state rebuild removes some regions from the walkable mask before the
 * hotspot table loads. Route hooks force a facing and step table on certain region changes.
 * Actions either speak, change the state directly or leave through a door clip.
 */
#include "chapter4/scene4100.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/room_sounds.h"
#include "common/language.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace C4 = Chapter4;

namespace {

const uint16 kRoom = 4100;

// Where the actor appears for an arrival state, whether a door sample plays, and an optional walk
// target.
struct EntryPose {
	uint16 state;
	int16 x, y;
	uint8 facing;
	bool doorSample;
	int16 walkX, walkY; ///< -1: no walk
};
const EntryPose kEntryPoses[] = {
	{4100, 286, 245, 2, false, 382, 312}, {4101, 147, 164, 2, true, -1, -1}, {4102, 358, 117, 3, true, -1, -1},
	{4103, 497, 119, 3, true, -1, -1},    {4104, 660, 140, 3, false, 568, 116},
};
// Fallback for states not in the table. Its state 0 makes runCustomEntrySequence return before
// drawing, while the preview still places the actor here.
const EntryPose kOtherPose = {0, 286, 245, 2, false, -1, -1};

const EntryPose &entryPose(uint16 state) {
	for (const EntryPose &pose : kEntryPoses)
		if (pose.state == state)
			return pose;
	return kOtherPose;
}

const uint8 kDoorStrip = 3;
const uint16 kDoorSample = 3;
const uint8 kOtherSpeakerColour[3] = {63, 50, 0};

} // namespace

Scene4100::Scene4100(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {}

Scene4100::~Scene4100() {}

AmbientAudioProfile Scene4100::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

// Dims palette entries 1..167 of the loaded palette by 4 in 6-bit units, floored at 0; the
// 504-byte test covers 168 entries. Example: a component of 10 becomes 6, and one of 3 becomes 0.
void Scene4100::resetRoom() {
	const Common::Array<byte> &loaded = _surfaces.loadedPalette;
	if (loaded.size() >= 504) {
		auto dim = [](byte c) { return (uint8)(c > 4 ? c - 4 : 0); };
		for (uint8 i = 1; i <= 167; i++)
			setPaletteEntry6Bit(i, dim(loaded[i * 3]), dim(loaded[i * 3 + 1]), dim(loaded[i * 3 + 2]));
	}
	_paletteCycleTimer.reset(300);
	_ambientSoundElapsedMillis = 0;
	_lastAmbientSample = 0;
	applySceneStateToHotspotsAndPatches(0xFF);
}

void Scene4100::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetRoom();
	const EntryPose &pose = entryPose(currentRoomState(*this));
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	_activeActorRegion = paletteRegionAt(pose.x, pose.y);
}

void Scene4100::runCustomEntrySequence() {
	resetRoom();
	const uint16 state = currentRoomState(*this);
	const EntryPose &pose = entryPose(state);
	if (pose.state == 0)
		return;
	if (pose.doorSample)
		playRoomSample(*this, 5, 100);
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	drawPlayableComposite();
	if (fadePaletteFromBlack())
		return;
	if (pose.walkX >= 0)
		walkActiveActorTo(pose.walkX, pose.walkY, 0xFF, 0, false);
	uint8 &remarked = roomFlag(*this, C4::kFlag4100Remark);
	// The first remark plays only on arrival from 4060 and is marked done only if not interrupted.
	if (state != C4::kState4100From4060 || remarked != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		remarked = 1;
}

void Scene4100::runExitSideEffectsAfterLoop() {
	if (!didLeaveSceneAfterLoop())
		return;
	fadePaletteToBlack();
	stopAmbientSoundCues();
}

// --- The gameplay tick ------------------------------------------------------------------

void Scene4100::advanceCustomGameplayLoop(uint32 elapsedMs) {
	advanceAmbientSound(elapsedMs);
	// Each elapsed 300 ms period rotates the palette once, so a long frame catches up with several
	// rotations.
	for (uint32 n = _paletteCycleTimer.advance(elapsedMs); n > 0; n--)
		rotatePaletteCycle();
}

void Scene4100::advanceAmbientSound(uint32 elapsedMs) {
	RoomSounds::advanceAccents(*this, soundPlayer(3), _ambientSoundElapsedMillis, elapsedMs, _lastAmbientSample,
	                           {25, 50, 7, 4});
}

// Rotates entries 168..175 by one: entry 175 moves to 168 and the rest shift up one. This needs
// 528 bytes (176 entries), and memmove handles the overlap.
void Scene4100::rotatePaletteCycle() {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	if (palette.size() < 528)
		return;
	byte last[3];
	memcpy(last, &palette[175 * 3], 3);
	memmove(&palette[169 * 3], &palette[168 * 3], 7 * 3);
	memcpy(&palette[168 * 3], last, 3);
	invalidatePresentationPalette();
}

// --- State, walking and routes -----------------------------------------------------------------

bool Scene4100::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	rebuildWalkablePaletteMask();
	// Mask values 1..6 and 20 are cleared, making those regions unwalkable before the hotspot
	// table loads.
	for (byte &entry : _surfaces.walkableMask)
		if ((entry >= 1 && entry <= 6) || entry == 20)
			entry = 0;
	if (_engine->isDemo() && !_engine->restoredContentEnabled())
		RoomHotspotEdits(*this).remove(7);
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _textStore.stageSmallRows());
	return true;
}

// Clamps x to 0..660 and searches y for a walkable pixel. Targets at row 444 or lower search
// upward from 444. Otherwise the search starts one row lower and goes down to 443, and restarts
// upward from 444 if nothing is found. Example: y -5 starts at 1. Returns whether the final pixel
// is walkable.
bool Scene4100::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	x = CLIP(x, 0, 660);
	bool upward;
	if (y >= 444) {
		y = 444;
		upward = true;
	} else if (y < 0) {
		y = 1;
		upward = false;
	} else {
		y++;
		upward = y == 444;
	}
	if (!upward) {
		while (y <= 443 && !walkableMaskAt(x, y))
			y++;
		upward = y > 443;
		if (upward)
			y = 444;
	}
	if (upward)
		while (y > 0 && !walkableMaskAt(x, y))
			y--;
	return walkableMaskAt(x, y) != 0;
}

// Region 6 to 5 on an intermediate segment forces facing 4; 3 to 8 or 6 to 17 on any segment
// forces facing 2. A matching rule loads that facing's step deltas from set 5A and asks the caller
// to restore them afterwards; other region pairs return false.
bool Scene4100::routeRule(uint8 from, uint8 to, bool finalSegment, int &requestedFacing, bool &restoreStepDeltas) {
	uint8 facing;
	if (!finalSegment && from == 6 && to == 5)
		facing = 4;
	else if ((from == 3 && to == 8) || (from == 6 && to == 17))
		facing = 2;
	else
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet5A, 5, facing);
	requestedFacing = facing;
	restoreStepDeltas = true;
	return true;
}

bool Scene4100::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	return routeRule(currentRegion, nextRegion, false, requestedFacing, restoreStepDeltas);
}

bool Scene4100::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	return routeRule(currentRegion, targetRegion, true, requestedFacing, restoreStepDeltas);
}

// --- Actions ---------------------------------------------------------------------------------

void Scene4100::leaveThroughDoor(uint32 chunk, uint16 state) {
	runActorReplacement(chunk, kDoorStrip, nullptr, 0, 75);
	// A skip still goes through the door; a quit or a loaded game stays.
	if (roomInterrupted(*this))
		return;
	playRoomSample(*this, kDoorSample, 100);
	setRoomState(*this, state);
}

// Outside the Spanish demo this door leads to kState4060FromDoor. In that demo it plays a
// three-line exchange with another speaker instead, stopping once playback should stop.
void Scene4100::runFirstDoorAction() {
	if (!(_engine->isDemo() && _engine->getLanguage() == Common::ES_ESP)) {
		leaveThroughDoor(5, C4::kState4060FromDoor);
		return;
	}
	beginSecondarySpeechLine(7, 0);
	if (animationPlaybackShouldStop())
		return;
	beginPrimarySpeechLine(7, 1, 134, 50, kOtherSpeakerColour[0], kOtherSpeakerColour[1], kOtherSpeakerColour[2]);
	if (!animationPlaybackShouldStop())
		beginSecondarySpeechLine(7, 2);
}

bool Scene4100::dispatchCustomSceneAction(uint16 actionId) {
	static const RoomRemark kRemarks[] = {{307, 2}, {308, 3}, {310, 4}, {312, 5}};
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case 301:
	case 303:
	case 305:
		beginSecondarySpeechLine(1, (uint8)roomRandom(*this, 1));
		return true;
	case 302:
		runFirstDoorAction();
		return true;
	case 304:
		leaveThroughDoor(6, C4::kState4080);
		return true;
	case 306:
		leaveThroughDoor(7, C4::kState4090);
		return true;
	case 309:
		// The demo returns to 4010 instead of going on to 4110.
		setRoomState(*this, _engine->isDemo() ? C4::kState4010FromRight : C4::kState4110);
		return true;
	case 311:
		setRoomState(*this, C4::kState4070);
		return true;
	case 313:
		// With restored content the line plays animated; otherwise it plays as a static line.
		if (_engine->restoredContentEnabled())
			beginSecondarySpeechLine(6, 0);
		else
			beginStaticSecondarySpeechLine(6, 0);
		return true;
	default:
		return false;
	}
}

} // namespace Velmora
