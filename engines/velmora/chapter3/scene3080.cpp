/*
 * Runs room 3080: it sets up a looping background layer and a small idle layer, chooses music from
 * the saxophone flag, and handles the diary, stick and flyer actions. Room flags drive everything.
 * applyCustomSceneStateToHotspotsAndPatches rebuilds the patches, hotspots and walkable mask from
 * them, so each pickup first sets its flags and then calls it with a code it accepts.
 * resetAnimationLayers picks which half of the background frames loops, and advanceSmallIdleLayer
 * steps the idle layer each gameplay tick. The walk clamp and the two route hooks limit where the
 * actor stands and which way it faces.
 */
#include "chapter3/scene3080.h"

#include "chapter3/chapter3_rooms.h"
#include "chapter3/chapter3_state.h"
#include "gameplay_state.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 3080;

enum Layer : uint32 { kBackgroundLayer = 0, kIdleLayer = 1 };
const uint8 kIdleLayerFrames[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
const uint32 kBackgroundFrameMillis = 125;
// The background frames form two runs of this length: frames 0..7 loop until
// kFlagWindowSequenceDone is set, and frames 8..15 loop after it.
const uint8 kBackgroundHalf = 8;
const uint32 kIdleStepMillis = 100;

const uint8 kFlyerCoatingFrames[] = {8, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0,
                                     0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

enum Chunk : uint32 {
	kStickForeground = 5,
	kBackForeground = 6,
	kStickTakenPatch = 8,
	kStickStrip = 9,
	kDiaryStrip = 10,
	kDiaryPatch = 11,
	kNoDiaryPatch = 12,
	kForegroundWithStick = 13,
	kFlyerStrip = 14,
	kWayOpenPatch = 15,
	kWayOpenForeground = 16,
};
enum Item : uint8 { kDiaryHotspot = 5, kHiddenHotspot = 6, kStickHotspot = 8 };
// Palette regions zeroed in the walkable mask after each rebuild, so the actor is never routed
// through them.
const uint8 kBlockedRegions[] = {6, 8};
// Foreground chunks are drawn only while the actor's y is at most this, so an actor lower in the
// picture is not covered by them.
const int kForegroundMaxY = 357;

const uint8 kMusicCue = 16, kMusicCueLater = 17;
const uint8 kMusicVolume = 50;
const uint16 kPickupSample = 1;
const uint16 kCoatingSample = 27;
const uint8 kEffectVolume = 100;

const uint16 kSharedLook = 9, kSharedClosed = 12, kSharedOpen = 20, kSharedStickTaken = 21;

// Walk targets are clamped to x 138..544 before a walkable row is searched in that column.
const int kMinWalkX = 138, kMaxWalkX = 544;

const RoomEntryWalk kEntries[] = {
    {3080, 180, 479, 1, 336, 447},
    {3081, 317, 356, 4, 300, 450},
    {3082, 475, 311, 4, 448, 382},
};

// Checked by playRoomRemark before the switch in dispatchCustomSceneAction.
const RoomRemark kRemarks[] = {{304, 1}, {305, 2}, {307, 4}, {309, 6}, {310, 7}, {315, 10}};

} // namespace

// The loop track starts on frames 0..7. Its index is kept so resetAnimationLayers can change the
// range later and restart it.
Scene3080::Scene3080(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 17, 16, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumInFrontOfActor, 7, 22, kIdleLayerFrames, sizeof(kIdleLayerFrames), true, 0);
	_backgroundTrackIndex = appendLayerLoopTrack(*this, kBackgroundLayer, kBackgroundHalf - 1, kBackgroundFrameMillis);
}

Scene3080::~Scene3080() {}

uint8 Scene3080::roomMusicCue() const {
	// Cue 17 once the blind man has the saxophone, otherwise 16. The same choice appears in
	// Scene3090's ambient profile.
	return _engine->gameplayState().sceneFlags[Chapter3::kFlagBlindManHasSaxophone] ? kMusicCueLater : kMusicCue;
}

// One random cue with chance 1, so the ambient player only ever picks the cue from roomMusicCue.
AmbientAudioProfile Scene3080::ambientAudioProfile() const {
	AmbientAudioProfile profile;
	profile.periodMs = 250;
	profile.musicMode = AmbientAudioProfile::kRandomMusic;
	profile.firstRandomMusicCue = roomMusicCue();
	profile.randomMusicCueCount = 1;
	profile.randomMusicChance = 1;
	profile.musicCueVolume = kMusicVolume;
	return profile;
}

// Resets the layers, then moves the background loop onto the half that matches the window flag and
// restarts it so the new range takes effect. The index check covers a track that was never created
// (index -1). Example: with the flag set, firstFrame = 8 and lastFrame = 8 + 8 - 1 = 15. The idle
// layer goes back to phase 0, frame 0, one step per 100 ms.
void Scene3080::resetAnimationLayers() {
	_layerStack.resetActiveLayersToDefaults();
	Common::Array<RealtimeAnimationTracks::Track> &tracks = _animationTracks.tracks();
	if (_backgroundTrackIndex >= 0 && (uint32)_backgroundTrackIndex < tracks.size()) {
		RealtimeAnimationTracks::Track &track = tracks[_backgroundTrackIndex];
		const bool secondHalf = roomFlag(*this, Chapter3::kFlagWindowSequenceDone) != 0;
		track.firstFrame = secondHalf ? kBackgroundHalf : 0;
		track.lastFrame = track.firstFrame + kBackgroundHalf - 1;
		restartLayerLoopTrack(*this, _backgroundTrackIndex);
	}
	_idleLayerFrame = 0;
	_idleLayerElapsedMillis = 0;
	_idleLayerPeriodMillis = kIdleStepMillis;
	_idleLayerPhase = 0;
}

// Applies every state code (0xFF) before placing the actor, then caches the palette region under
// the actor's new position.
void Scene3080::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(0xFF);
	placeActorForRoomEntry(*this, kEntries, ARRAYSIZE(kEntries));
	_activeActorRegion = paletteRegionAt(_activeActorX, _activeActorY);
}

void Scene3080::startRoomMusic() {
	const uint8 cue = roomMusicCue();
	_engine->gameplayState().ambientMusicCue = cue;
	_engine->gameplayMusic().playMusicCue(cue, kMusicVolume, false);
}

// Only the three 3080 states lead to the entry walk; any other state returns at once. After the
// walk, the first-visit remark plays only on a plain kState3080 entry that was not interrupted.
// The flag is set before the line starts, so the remark never repeats, even if the line itself is
// cut short.
void Scene3080::runCustomEntrySequence() {
	switch (currentRoomState(*this)) {
	case Chapter3::kState3080FromBack:
		startRoomMusic();
		break;
	case Chapter3::kState3080FromDoor:
		// The music of room 3090 plays on.
		_engine->gameplayMusic().setVolume(kMusicVolume, 0);
		break;
	case Chapter3::kState3080:
		startRoomMusic();
		break;
	default:
		return;
	}
	runRoomEntryWalk(*this, kEntries, ARRAYSIZE(kEntries));
	if (currentRoomState(*this) != Chapter3::kState3080 || roomInterrupted(*this) ||
	    roomFlag(*this, Chapter3::kFlag3080FirstRemark) != 0)
		return;
	roomFlag(*this, Chapter3::kFlag3080FirstRemark) = 1;
	beginSecondarySpeechLine(0, 0);
}

// Converts the elapsed time into whole steps and keeps the remainder. Example: period 100 and 250
// ms accumulated gives 2 steps with 50 ms carried over. Phase 0 counts frames 1..7. Phase 1 counts
// up to 11, then either jumps to 12 and phase 2 when roomRandom(*this, 19) returns 0, or drops
// back to 8 and repeats 8..11. Phase 2 runs to 22. Phase 3 holds until roomRandom(*this, 99)
// returns 0 and then restarts at frame 0. A period of 0 disables the layer.
void Scene3080::advanceSmallIdleLayer(uint32 elapsedMs) {
	_idleLayerElapsedMillis += elapsedMs;
	if (_idleLayerPeriodMillis == 0 || _idleLayerElapsedMillis < _idleLayerPeriodMillis)
		return;
	uint32 steps = _idleLayerElapsedMillis / _idleLayerPeriodMillis;
	_idleLayerElapsedMillis %= _idleLayerPeriodMillis;
	for (; steps > 0; steps--) {
		switch (_idleLayerPhase) {
		case 0:
			if (++_idleLayerFrame >= 7)
				_idleLayerPhase = 1;
			break;
		case 1:
			if (_idleLayerFrame <= 10) {
				_idleLayerFrame++;
			} else if (roomRandom(*this, 19) == 0) {
				_idleLayerFrame = 12;
				_idleLayerPhase = 2;
			} else {
				_idleLayerFrame = 8;
			}
			break;
		case 2:
			if (++_idleLayerFrame >= 22)
				_idleLayerPhase = 3;
			break;
		default:
			if (roomRandom(*this, 99) == 0) {
				_idleLayerPhase = 0;
				_idleLayerFrame = 0;
			}
			break;
		}
		_layerStack.setLayerFrame(kIdleLayer, _idleLayerFrame);
	}
}

// The diary is shown only while it has been placed here and not yet taken. In every other case the
// no-diary patch is drawn and the diary hotspot is removed.
void Scene3080::restoreOrRemoveDiaryHotspot() {
	RoomHotspotEdits edits(*this);
	if (roomFlag(*this, Chapter3::kFlagDiaryIn3080) != 0 && roomFlag(*this, Chapter3::kFlagDiaryTaken) == 0) {
		edits.patch(kDiaryPatch);
		return;
	}
	edits.patch(kNoDiaryPatch);
	edits.remove(kDiaryHotspot);
}

// Only code 0xFF or codes 2..4 rebuild anything. Every other code, and a rebuild that
// beginRoomStateRebuild refuses, still returns true. The hidden hotspot is removed on every
// rebuild. The walkable mask is rebuilt before regions 6 and 8 are zeroed, and the hotspot table
// is loaded last so it sees all the edits made above.
bool Scene3080::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (code != 0xFF && (code < 2 || code > 4))
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	RoomHotspotEdits edits(*this);
	edits.remove(kHiddenHotspot);
	restoreOrRemoveDiaryHotspot();
	if (roomFlag(*this, Chapter3::kFlagWindowOpened) != 0)
		edits.patch(kWayOpenPatch);
	if (roomFlag(*this, Chapter3::kFlagStickTaken) != 0) {
		edits.patch(kStickTakenPatch);
		edits.remove(kStickHotspot);
	}
	rebuildWalkablePaletteMask();
	for (byte &entry : _surfaces.walkableMask)
		for (uint8 blocked : kBlockedRegions)
			if (entry == blocked)
				entry = 0;
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _textStore.stageSmallRows());
	return true;
}

// Nothing is drawn while an overlay replaces the actor, or when the actor is below y 357.
// Otherwise the stick foreground (chunk 5 once taken, 13 while present) is drawn first, then the
// back foreground in its open-window or closed variant.
void Scene3080::drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) {
	if ((_overlayPlayer.active && _overlayPlayer.replacesActor) || actorY > kForegroundMaxY)
		return;
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	drawArenaBlockList(*this, roomFlag(*this, Chapter3::kFlagStickTaken) ? kStickForeground : kForegroundWithStick,
	                   composite);
	drawArenaBlockList(*this, roomFlag(*this, Chapter3::kFlagWindowOpened) ? kWayOpenForeground : kBackForeground,
	                   composite);
}

// Always reports success, even when searchWalkableColumn leaves y unchanged.
bool Scene3080::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	x = CLIP(x, kMinWalkX, kMaxWalkX);
	Chapter3Rooms::searchWalkableColumn(*this, x, y);
	return true;
}

// Only the four listed region pairs are customised. For example, stepping from region 6 to 7
// copies the step-delta table for facing 1 and requests facing 1, while 8 to 7 only requests
// facing 4. Every matched pair asks for the step deltas to be restored afterwards. Unlisted pairs
// return false and keep the default routing.
bool Scene3080::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	struct Rule {
		uint8 current, next;
		bool copiesTable;
		uint8 facing;
	};
	static const Rule kRules[] = {{6, 7, true, 1}, {6, 5, true, 4}, {8, 7, false, 4}, {7, 6, false, 4}};
	for (const Rule &rule : kRules) {
		if (rule.current != currentRegion || rule.next != nextRegion)
			continue;
		if (rule.copiesTable)
			copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet87, rule.facing);
		requestedFacing = rule.facing;
		restoreStepDeltas = true;
		return true;
	}
	return false;
}

// The actor faces 1 at the end of any route that starts in region 8. The same holds for a route
// from region 4 that targets 317,356 (the 3081 entry point in kEntries) or that has draw order 3.
bool Scene3080::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	const bool upTheSteps = currentRegion == 4 && ((targetX == 317 && targetY == 356) || state.drawOrder == 3);
	if (currentRegion != 8 && !upTheSteps)
		return false;
	requestedFacing = 1;
	return true;
}

// The fade and the music stop happen only when the scene was actually left. Music keeps playing
// when the next state is 3090, which matches 3090 leaving it running on the way back through the
// door.
void Scene3080::runExitSideEffectsAfterLoop() {
	if (!didLeaveSceneAfterLoop())
		return;
	fadePaletteToBlack();
	if (currentRoomState(*this) != Chapter3::kState3090)
		_engine->gameplayMusic().stop();
}

bool Scene3080::dispatchCustomSceneAction(uint16 actionId) {
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	const bool wayOpen = roomFlag(*this, Chapter3::kFlagWindowOpened) != 0;
	switch (actionId) {
	case 301:
		setRoomState(*this, Chapter3::kState3010FromRight);
		return true;
	case 302:
		// The flag stays set and later picks the variant of the line for action 306.
		roomFlag(*this, Chapter3::kFlag3080WentTo3100) = 1;
		setRoomState(*this, Chapter3::kState3100);
		return true;
	case 303:
		setRoomState(*this, Chapter3::kState3090);
		return true;
	case 306:
		beginSecondarySpeechLine(3, roomFlag(*this, Chapter3::kFlag3080WentTo3100));
		return true;
	case 308:
		runDiaryPickup();
		return true;
	case 311:
		beginSecondarySpeechLine(8, wayOpen ? 0 : 1);
		return true;
	case 312:
		if (wayOpen)
			dispatchGenericSceneAction(kSharedLook);
		else
			beginSecondarySpeechLine(9, 0);
		return true;
	case 313:
		dispatchGenericSceneAction(wayOpen ? kSharedOpen : kSharedClosed);
		return true;
	case 314:
		runStickPickup();
		return true;
	case 316:
		runFlyerCoatingOverlay();
		return true;
	default:
		return false;
	}
}

void Scene3080::runDiaryPickup() {
	if (roomFlag(*this, Chapter3::kFlagDiaryIn3080) == 0 || roomFlag(*this, Chapter3::kFlagDiaryTaken) != 0) {
		beginSecondarySpeechLine(6, 0);
		return;
	}
	// A skip still takes the diary; a quit or a loaded game takes nothing.
	if (!Chapter3Rooms::playPickupOverlay(*this, kDiaryStrip, 14, kNoDiaryPatch))
		return;
	roomFlag(*this, Chapter3::kFlagDiaryTaken) = 1;
	roomFlag(*this, Chapter3::kFlagDiaryIn3080) = 0;
	applySceneStateToHotspotsAndPatches(2);
	addInventoryItem(Chapter3::kItemDiary);
	playRoomSample(*this, kPickupSample, kEffectVolume);
	beginSecondarySpeechLine(5, 0);
}

// Code 4 falls within 2..4, so the rebuild draws the stick-taken patch and removes the stick
// hotspot.
void Scene3080::runStickPickup() {
	if (roomFlag(*this, Chapter3::kFlagStickTaken) != 0) {
		beginSecondarySpeechLine(10, 0);
		return;
	}
	if (!Chapter3Rooms::playPickupOverlay(*this, kStickStrip, 13, kStickTakenPatch))
		return;
	roomFlag(*this, Chapter3::kFlagStickTaken) = 1;
	applySceneStateToHotspotsAndPatches(4);
	addInventoryItem(Chapter3::kItemStick);
	playRoomSample(*this, kPickupSample, kEffectVolume);
	dispatchGenericSceneAction(kSharedStickTaken);
}

// The coating sample starts at overlay frame 8 and is stopped at frame 28, and once more after the
// overlay. When the sequence cannot finalize, the flyer stays uncoated in the inventory.
void Scene3080::runFlyerCoatingOverlay() {
	ActionOverlaySpec coating(kFlyerStrip, 9, kFlyerCoatingFrames, sizeof(kFlyerCoatingFrames), 75);
	coating.frameEvents.push_back(sampleFrameEvent(8, kCoatingSample, 75, true));
	coating.frameEvents.push_back(stopSoundFrameEvent(28));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(coating).stopSound();
	if (!sequence.canFinalize())
		return;
	addInventoryItem(Chapter3::kItemCoatedFlyer);
	removeInventoryItem(Chapter3::kItemFlyer);
	playRoomSample(*this, kPickupSample, kEffectVolume);
}

} // namespace Velmora
