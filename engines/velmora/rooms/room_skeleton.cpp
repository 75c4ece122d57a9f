/*
 * Shared helpers for room scenes built on PlayableScene. Chapter rooms get their configuration and
 * ambient audio from two static tables, looked up by room number. Room state and story flags live
 * in the engine's gameplay state, so every room reads and writes the same values. A rebuild from
 * story flags runs beginRoomStateRebuild(), then edits of the working palette mask
 * (RoomHotspotEdits, remapRoomHotspotItems), then finishRoomStateRebuild(). The rest builds
 * animation frame events, fills dialogue records and runs the conversation menu loop over them.
 */
#include "rooms/room_skeleton.h"

#include "chunk_image.h"
#include "gameplay_state.h"
#include "rooms/playable_scene.h"
#include "velmora.h"

namespace Velmora {

namespace {

using Row = ChapterRoomRow;

// Short names for the setting bits, so the table rows below stay on one line each.
const uint8 kDepth = Row::kDepthTest;
const uint8 kSkip = Row::kSkipsPreview;

// Room, layout, viewport, default pose, actor bank, step table, walkable
// maximum region, settings. Room 2060 brings its own step table.
const ChapterRoomRow kChapterRoomRows[] = {
	{1010, {9, 5, 8}, {160, 96, 296}, {630, 448, 5}, 0, nullptr, 1, Row::kNoDepthTables},
	{1020, {23, 5, 22}, {16, 16, 16}, {278, 323, 2}, 0, nullptr, 2, kDepth},
	{1030, {15, 5, 14}, {16, 16, 16}, {381, 314, 4}, 0, nullptr, 5, kDepth},
	{1040, {17, 5, 16}, {304, 304, 320}, {355, 304, 2}, 0, nullptr, 6, 0},
	{1050, {14, 5, 13}, {104, 104, 160}, {127, 372, 2}, 0, nullptr, 6, 0},
	{1060, {15, 5, 14}, {104, 104, 120}, {170, 435, 2}, 0, nullptr, 6, 0},
	{1070, {19, 5, 18}, {160, 104, 200}, {170, 435, 2}, 0, nullptr, 6, 0},
	{1080, {12, 5, 11}, {160, 104, 168}, {467, 348, 2}, 0, nullptr, 6, 0},
	{1090, {14, 5, 13}, {40, 40, 40}, {257, 347, 2}, 0, nullptr, 1, kSkip | kDepth},
	{2010, {11, 5, 10}, {232, 232, 232}, {745, 416, 4}, 0, nullptr, 6, kDepth},
	{2020, {19, 5, 18}, {0, 0, 0}, {800, 433, 4}, 0, nullptr, 6, kDepth},
	{2030, {11, 5, 10}, {104, 104, 104}, {581, 359, 4}, 0, nullptr, 6, kSkip | kDepth},
	{2040, {19, 5, 18}, {0, 0, 80}, {617, 373, 4}, 56, kActorPathStepDeltaTableSet87, 8, kDepth},
	{2050, {15, 5, 14}, {40, 40, 40}, {282, 380, 4}, 0, nullptr, 1, kDepth},
	{2060, {32, 5, 31}, {104, 104, 104}, {249, 244, 2}, 208, nullptr, 1, kSkip | kDepth},
	{2070, {11, 5, 10}, {104, 104, 168}, {239, 300, 2}, 0, nullptr, 1, kSkip | kDepth},
	{2080, {13, 5, 12}, {208, 208, 312}, {360, 323, 1}, 0, nullptr, 1, kSkip},
	{2090, {8, 5, 7}, {32, 32, 32}, {278, 427, 4}, 112, kActorPathStepDeltaTableSet5A, 20, kSkip | kDepth},
	{2100, {17, 5, 16}, {200, 200, 264}, {631, 360, 1}, 0, nullptr, 1, kSkip | kDepth},
	{2110, {8, 5, 7}, {0, 0, 48}, {590, 290, 4}, 0, nullptr, 1, kSkip | kDepth},
	{3010, {14, 5, 13}, {120, 120, 120}, {352, 458, 1}, 0, nullptr, 20, 0},
	{3020, {11, 5, 10}, {100, 100, 100}, {207, 338, 4}, 0, kActorPathStepDeltaTableSet00, 20, 0},
	{3030, {11, 5, 10}, {96, 96, 96}, {272, 394, 2}, 0, kActorPathStepDeltaTableSet00, 20, 0},
	{3040, {8, 5, 7}, {96, 96, 96}, {528, 313, 2}, 0, kActorPathStepDeltaTableSet00, 20, 0},
	{3050, {8, 5, 7}, {160, 104, 160}, {676, 414, 5}, 0, kActorPathStepDeltaTableSet00, 20, 0},
	{3060, {10, 5, 9}, {0, 0, 0}, {557, 342, 4}, 0, nullptr, 3, kDepth},
	{3070, {24, 5, 36}, {144, 104, 144}, {575, 402, 5}, 56, kActorPathStepDeltaTableSet87, 2, 0},
	{3080, {18, 5, 17}, {120, 120, 120}, {336, 447, 1}, 56, kActorPathStepDeltaTableSet87, 20, 0},
	{3090, {20, 5, 19}, {152, 104, 152}, {600, 325, 4}, 0, kActorPathStepDeltaTableSet87, 20, 0},
	{3100, {13, 5, 12}, {40, 0, 40}, {630, 450, 5}, 0, kActorPathStepDeltaTableSet87, 20, 0},
	{4010, {5, 6, 17}, {104, 104, 184}, {282, 397, 1}, 0, nullptr, 20, 0},
	{4020, {5, 5, 7}, {128, 128, 128}, {80, 371, 2}, 0, nullptr, 2, kSkip | kDepth},
	{4030, {5, 7, 20}, {96, 96, 384}, {704, 406, 2}, 56, kActorPathStepDeltaTableSet87, 20, kSkip | kDepth},
	{4040, {5, 5, 15}, {104, 104, 184}, {402, 369, 2}, 0, nullptr, 20, kSkip},
	{4050, {5, 5, 11}, {0, 0, 0}, {371, 314, 3}, 0, nullptr, 20, kSkip},
	{4060, {5, 5, 20}, {0, 0, 136}, {100, 325, 2}, 0, nullptr, 20, kSkip},
	{4070, {5, 5, 15}, {296, 88, 296}, {750, 360, 4}, 0, nullptr, 20, 0},
	{4080, {5, 5, 26}, {160, 144, 228}, {289, 302, 2}, 0, nullptr, 20, kSkip},
	{4090, {5, 5, 20}, {144, 144, 240}, {315, 356, 2}, 0, nullptr, 20, kSkip},
	{4100, {5, 5, 7}, {64, 64, 112}, {382, 312, 2}, 112, kActorPathStepDeltaTableSet5A, 20, kSkip | kDepth},
	{4110, {5, 5, 9}, {192, 192, 192}, {280, 384, 2}, 0, nullptr, 20, kSkip | kDepth},
	{6010, {19, 5, 18}, {312, 168, 312}, {807, 453, 5}, 0, nullptr, 9, kDepth},
	{6020, {21, 5, 20}, {144, 144, 160}, {724, 424, 4}, 0, nullptr, 20, 0},
	{6030, {13, 5, 12}, {100, 100, 100}, {485, 390, 5}, 0, nullptr, 20, 0},
	{6040, {14, 5, 13}, {200, 200, 272}, {370, 450, 2}, 0, nullptr, 20, kSkip},
	{6050, {16, 5, 15}, {256, 128, 256}, {775, 374, 4}, 0, nullptr, 2, kSkip},
	{6060, {5, 5, 4}, {128, 128, 256}, {720, 402, 5}, 0, nullptr, 1, kDepth},
	{6070, {15, 5, 13}, {168, 104, 256}, {252, 342, 5}, 0, nullptr, 6, 0},
	{6080, {10, 5, 9}, {168, 0, 168}, {715, 342, 4}, 0, kActorPathStepDeltaTableSet00, 1, kSkip},
	{6090, {25, 5, 18}, {0, 0, 0}, {482, 270, 4}, 56, kActorPathStepDeltaTableSet87, 1, kSkip},
	{6100, {10, 5, 9}, {160, 0, 160}, {776, 479, 4}, 0, nullptr, 4, kDepth},
};

// Applied to every row by chapterRoomConfig(), together with the two text-resource values below.
const uint8 kActorPaletteEntry = 204;
const uint32 kInventoryRowsIndex = 0;
const uint32 kSpeechCueTableOffset = 4405;
// Only this room gets the stage index below; every other room keeps the configuration's default
// stage.
const uint16 kMazeRoom = 2060;
const uint32 kMazeStage = 205;

// One ambient rule for an inclusive range of rooms. A sampleCount of 0 gives a profile with random
// music only, and the sample fields are then ignored.
struct AmbientRow {
	uint16 firstRoom;
	uint16 lastRoom;
	uint32 periodMs;
	uint8 firstSample;
	uint8 sampleCount; ///< 0: no sound cues
	uint8 soundVolume;
	uint8 soundChance;
	uint8 firstMusicCue;
	uint8 musicCueCount;
};

// Music volume and chance are the same for every row; only the cue range differs.
const uint8 kAmbientMusicVolume = 100;
const uint8 kAmbientMusicChance = 50;

// The first row whose range holds the room wins. Rooms in no range, such as 3070 to 3090 and 4070,
// get a default-constructed profile.
const AmbientRow kAmbientRows[] = {
	{1010, 1050, 250, 37, 7, 15, 25, 11, 5},
	{1060, 1090, 250, 0, 0, 0, 0, 11, 5},
	{2010, 2010, 250, 13, 1, 20, 50, 11, 3},
	{2020, 2020, 250, 22, 5, 10, 1, 11, 3},
	{2030, 2030, 250, 13, 1, 20, 50, 11, 3},
	{2040, 2040, 125, 0, 0, 0, 0, 11, 3},
	{2050, 2100, 250, 0, 0, 0, 0, 14, 3},
	{2110, 2110, 250, 0, 0, 0, 0, 11, 3},
	{6010, 6040, 250, 0, 0, 0, 0, 11, 3},
	{6050, 6100, 250, 0, 0, 0, 0, 14, 3},
	{3010, 3030, 250, 0, 0, 0, 0, 11, 5},
	{3040, 3060, 250, 0, 0, 0, 0, 11, 5},
	{3100, 3100, 250, 0, 0, 0, 0, 11, 5},
	{4010, 4060, 250, 0, 0, 0, 0, 11, 5},
	{4080, 4110, 250, 0, 0, 0, 0, 11, 5},
};

} // namespace

// Indexed by blink step (0..31); each value is an image of the blinking figure.
const uint8 kTitleBlinkFrames[32] = {0, 11, 0, 1, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8,
                                     9, 10, 10, 10, 10, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// Played in order: the images count up to 16 and then back down to 0.
const uint8 kTravelUnlockFrames[31] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 13,
                                       14, 15, 16, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// Elapsed time keeps accumulating even when the period is 0. That case returns 0, so nothing fires
// until reset() sets a period.
uint32 RoomIntervalTimer::advance(uint32 elapsed) {
	elapsedMillis += elapsed;
	if (periodMillis == 0 || elapsedMillis < periodMillis)
		return 0;
	// For example, with a period of 250 and 600 ms accumulated, this returns 2 and keeps 100 for
	// the next call.
	const uint32 periods = elapsedMillis / periodMillis;
	elapsedMillis %= periodMillis;
	return periods;
}

// Linear scan of the table; the first row with a matching number is returned.
const ChapterRoomRow *findChapterRoomRow(uint16 room) {
	for (const ChapterRoomRow &row : kChapterRoomRows)
		if (row.room == room)
			return &row;
	return nullptr;
}

PlayableSceneConfig chapterRoomConfig(uint16 room) {
	const ChapterRoomRow *row = findChapterRoomRow(room);
	// An unknown room gets default layout, viewport and pose. No actor, text, step-table or
	// setting values are applied to it.
	if (!row)
		return PlayableSceneConfig(room, SceneResourceLayout(), SceneViewport(), SceneActorPose());
	PlayableSceneConfig config(room, row->layout, row->viewport, row->pose);
	config.setActorResources(row->actorBank, kActorPaletteEntry);
	config.setTextResources(kInventoryRowsIndex, kSpeechCueTableOffset);
	// A null table leaves the configuration's own step table and size untouched.
	if (row->stepTable) {
		config.actorPathStepDeltaTable = row->stepTable;
		config.actorPathStepDeltaTableSize = kActorPathStepDeltaTableSize;
	}
	config.walkablePaletteMaxRegion = row->walkableMaxRegion;
	config.skipsPreviewBeforeEntry = (row->settings & Row::kSkipsPreview) != 0;
	config.usesActorDepthTest = (row->settings & Row::kDepthTest) != 0;
	// This bit is inverted: depth tables are used unless kNoDepthTables is set, which in the table
	// above is only room 1010.
	config.usesActorDepthTables = (row->settings & Row::kNoDepthTables) == 0;
	if (room == kMazeRoom)
		config.stageIndex = kMazeStage;
	return config;
}

AmbientAudioProfile chapterRoomAmbientProfile(uint16 room) {
	for (const AmbientRow &row : kAmbientRows) {
		if (room < row.firstRoom || room > row.lastRoom)
			continue;
		// Rows with sample cues use the shared random helper for both sounds and music, then
		// override its period.
		if (row.sampleCount) {
			AmbientAudioProfile profile =
			    createRandomAmbientAudioProfile(row.firstSample, row.sampleCount, row.soundVolume, row.soundChance,
			                                    row.firstMusicCue, row.musicCueCount, kAmbientMusicVolume,
			                                    kAmbientMusicChance);
			profile.periodMs = row.periodMs;
			return profile;
		}
		// Music-only profile: the same music settings, with no sound cues.
		AmbientAudioProfile profile;
		profile.periodMs = row.periodMs;
		profile.musicMode = AmbientAudioProfile::kRandomMusic;
		profile.firstRandomMusicCue = row.firstMusicCue;
		profile.randomMusicCueCount = row.musicCueCount;
		profile.randomMusicChance = kAmbientMusicChance;
		profile.musicCueVolume = kAmbientMusicVolume;
		return profile;
	}
	return AmbientAudioProfile();
}

// Overwrites one facing with the same facing's widths from `table`.
void copyFacingStepDeltas(PlayableScene &scene, const uint8 *table, uint8 facing) {
	copyFacingStepDeltas(scene, table, facing, facing);
}

// Each facing owns 12 consecutive bytes. Facing 3, for example, covers bytes 36..47. The copy
// stops early if either the source table or the live array runs out, so a short live array gets a
// partial copy.
void copyFacingStepDeltas(PlayableScene &scene, const uint8 *table, uint8 fromFacing, uint8 toFacing) {
	Common::Array<uint8> &live = scene.pathController().stepDeltas();
	const uint32 from = (uint32)fromFacing * 12;
	const uint32 to = (uint32)toFacing * 12;
	for (uint32 i = 0; i < 12 && from + i < kActorPathStepDeltaTableSize && to + i < live.size(); i++)
		live[to + i] = table[from + i];
}

// Common::RandomSource::getRandomNumber(n) returns 0..n inclusive, so there are n + 1 possible
// results.
uint32 roomRandom(PlayableScene &scene, uint32 n) {
	return scene.random().getRandomNumber(n);
}

bool roomChance(PlayableScene &scene, uint32 n) {
	return n <= 1 || scene.random().getRandomNumber(n - 1) == 0;
}

// A row counts as floor when its pixel in the saved framebuffer has a non-zero entry in the region
// table. The scan goes down first; the upward scan then restarts just below lastRow, so it also
// covers rows above the starting y. For example, with y 100, lastRow 300 and floor only at row 50,
// the downward scan fails, y becomes 301 and the upward scan stops at 50.
bool searchFloorColumn(const PlayableScene &scene, int x, int &y, int lastRow) {
	const Common::Array<byte> &regions = scene.surfaces().regionTable;
	auto isFloor = [&](int row) {
		if (x < 0 || row < 0)
			return false;
		// The framebuffer rows are 1024 bytes apart, so this is the linear offset of pixel (x,
		// row).
		const uint32 offset = (uint32)x + 1024u * (uint32)row;
		if (!scene.isFramebufferOffsetValid(offset))
			return false;
		const uint8 colour = scene.savedFramebufferPixelAt(offset);
		// Colours past the end of the region table are treated as not floor.
		return colour < regions.size() && regions[colour] != 0;
	};
	for (; y <= lastRow; y++)
		if (isFloor(y))
			return true;
	if (y > lastRow)
		y = lastRow + 1;
	// The loop stops before row 0, so row 0 itself is never tested; it is only the fallback below.
	for (; y > 0; y--)
		if (isFloor(y))
			return true;
	y = 0;
	return true;
}

// Returns the first entry for the state; later duplicates are never reached.
const RoomEntryWalk *findRoomEntryWalk(const RoomEntryWalk *walks, uint32 count, uint16 state) {
	for (uint32 i = 0; i < count; i++)
		if (walks[i].state == state)
			return &walks[i];
	return nullptr;
}

// The actor is stood at the walk's end point (to), not its start, which matches the pose the walk
// would reach.
void placeActorForRoomEntry(PlayableScene &scene, const RoomEntryWalk *walks, uint32 count) {
	if (const RoomEntryWalk *walk = findRoomEntryWalk(walks, count, currentRoomState(scene))) {
		scene.setActiveActorPose(walk->toX, walk->toY, walk->facing, 0);
		return;
	}
	const SceneActorPose &pose = scene.config().defaultActorPose;
	scene.setActiveActorPose(pose.x, pose.y, pose.facing, 0);
}

// Looks up the same state as placeActorForRoomEntry(), so both agree on which entry applies.
bool runRoomEntryWalk(PlayableScene &scene, const RoomEntryWalk *walks, uint32 count) {
	const RoomEntryWalk *walk = findRoomEntryWalk(walks, count, currentRoomState(scene));
	if (!walk)
		return false;
	scene.runEntryPath(walk->fromX, walk->fromY, walk->facing, walk->toX, walk->toY);
	return true;
}

// The state lives in the engine's gameplay state, not in the scene, so it survives leaving the
// room.
uint16 currentRoomState(const PlayableScene &scene) {
	return scene.engine()->gameplayState().gameplayState;
}

void setRoomState(PlayableScene &scene, uint16 state) {
	scene.engine()->gameplayState().gameplayState = state;
}

// An index of kSceneFlagCount or more falls back to flag 0. Reads and writes through such an index
// therefore touch flag 0.
uint8 &roomFlag(PlayableScene &scene, uint16 index) {
	return scene.engine()->gameplayState().sceneFlags[index < kSceneFlagCount ? index : 0];
}

bool roomInterrupted(const PlayableScene &scene) {
	return scene.engine()->shouldLeaveCurrentFlow();
}

// Always plays on sound player 0, not looping.
void playRoomSample(PlayableScene &scene, uint16 sample, uint8 volume) {
	scene.soundPlayer(0).playSample(sample, volume, false);
}

// A slot size of 0 marks an absent chunk; nothing is drawn then.
void drawArenaBlockList(PlayableScene &scene, uint32 chunk, Graphics::ManagedSurface &target) {
	const SceneResources &resources = scene.resources();
	if (resources.slotSize(chunk) == 0)
		return;
	drawResourceBlockList(resources.arena, resources.slotOffset(chunk), target, 0);
}

// Requires a loaded mask: without one nothing is restored and the caller should skip the rest of
// the rebuild.
bool beginRoomStateRebuild(PlayableScene &scene) {
	SceneSurfaceState &surfaces = scene.surfaces();
	const Common::Array<byte> &loaded = surfaces.loadedPaletteMask;
	if (loaded.empty())
		return false;
	surfaces.restoreBaseFramebufferFromOriginal();
	surfaces.workingPaletteMask = loaded;
	// The region table keeps its own length. Entries beyond the loaded mask are cleared to 0,
	// which makes those colours non-floor.
	for (uint32 i = 0; i < surfaces.regionTable.size(); i++)
		surfaces.regionTable[i] = i < loaded.size() ? loaded[i] : 0;
	return true;
}

void finishRoomStateRebuild(PlayableScene &scene, const Common::Array<byte> &itemNames) {
	// The walkable mask is rebuilt before the hotspot table loads from the working mask, so both
	// see the same edits.
	scene.rebuildWalkablePaletteMask();
	scene.hotspotTable().load(scene.surfaces().workingPaletteMask, scene.resources().metadata, itemNames);
}

void finishRoomStateRebuild(PlayableScene &scene) {
	// Uses the text store's small stage rows as the item names.
	finishRoomStateRebuild(scene, scene.textStore().stageSmallRows());
}

// Reads always come from the loaded mask, so repeated remaps replace earlier ones instead of
// compounding. Both masks must hold at least 512 entries, or nothing changes.
void remapRoomHotspotItems(PlayableScene &scene, const std::function<uint8(uint8 loadedItem)> &map) {
	const Common::Array<byte> &loaded = scene.surfaces().loadedPaletteMask;
	Common::Array<byte> &working = scene.surfaces().workingPaletteMask;
	if (loaded.size() < 512 || working.size() < 512)
		return;
	for (uint32 i = 256; i < 512; i++)
		working[i] = map(loaded[i]);
}

// Returns -1 when the layer is not active; otherwise it returns the index appendTrack() gives the
// new track.
int32 appendLayerLoopTrack(PlayableScene &scene, uint32 layer, uint8 lastFrame, uint32 frameMillis) {
	if (!scene.layerStack().activeLayer(layer))
		return -1;
	RealtimeAnimationTracks::Track track;
	track.mode = RealtimeAnimationTracks::kLoop;
	track.layerIndex = layer;
	track.firstFrame = 0;
	track.lastFrame = lastFrame;
	track.frameMillis = frameMillis;
	return (int32)scene.animationTracks().appendTrack(track);
}

// Out-of-range indexes, including -1 from appendLayerLoopTrack(), are ignored.
void restartLayerLoopTrack(PlayableScene &scene, int32 index) {
	Common::Array<RealtimeAnimationTracks::Track> &tracks = scene.animationTracks().tracks();
	if (index < 0 || (uint32)index >= tracks.size())
		return;
	RealtimeAnimationTracks::Track &track = tracks[index];
	track.currentFrame = track.firstFrame;
	track.elapsedMillis = 0;
	track.ascending = true;
	// The layer's frame is set at once, so the restart is visible without waiting for the next
	// tick.
	scene.layerStack().setLayerFrame(track.layerIndex, track.firstFrame);
}

// _full is computed once here. The object should therefore be built after the masks have their
// final size, which is after beginRoomStateRebuild().
RoomHotspotEdits::RoomHotspotEdits(PlayableScene &scene)
    : _scene(scene), _full(scene.surfaces().loadedPaletteMask.size() >= 512 &&
                           scene.surfaces().workingPaletteMask.size() >= 512) {}

// Matches on current working values, so a later map() sees the results of earlier edits.
void RoomHotspotEdits::map(uint8 from, uint8 to) {
	Common::Array<byte> &working = _scene.surfaces().workingPaletteMask;
	for (uint32 i = 256; _full && i < 512; i++)
		if (working[i] == from)
			working[i] = to;
}

// Matches on loaded values, so it finds entries even after map() or remove() changed them in the
// working mask.
void RoomHotspotEdits::take(uint8 loadedItem, uint8 to) {
	const Common::Array<byte> &loaded = _scene.surfaces().loadedPaletteMask;
	Common::Array<byte> &working = _scene.surfaces().workingPaletteMask;
	for (uint32 i = 256; _full && i < 512; i++)
		if (loaded[i] == loadedItem)
			working[i] = to;
}

// Draws onto the base framebuffer, which beginRoomStateRebuild() restored from the original
// picture first.
void RoomHotspotEdits::patch(uint32 chunk) {
	drawArenaBlockList(_scene, chunk, _scene.surfaces().baseFramebuffer);
}

// Each builder sets the frame and the kind plus that kind's fields; every other field keeps its
// default.
AnimationFrameEvent blockListFrameEvent(int32 step, uint32 chunk) {
	AnimationFrameEvent event;
	event.frame = step;
	event.kind = AnimationFrameEvent::kBlockList;
	event.blockListChunk = chunk;
	return event;
}

AnimationFrameEvent sampleFrameEvent(int32 step, uint16 sample, uint8 volume, bool looping) {
	AnimationFrameEvent event;
	event.frame = step;
	event.kind = looping ? AnimationFrameEvent::kPlaySampleLooping : AnimationFrameEvent::kPlaySample;
	event.sampleId = sample;
	event.volume = volume;
	event.soundPlayer = 0xFF;
	return event;
}

AnimationFrameEvent layerFrameEvent(int32 step, uint32 layer, uint8 frame) {
	AnimationFrameEvent event;
	event.frame = step;
	event.kind = AnimationFrameEvent::kLayerFrame;
	event.layerIndex = layer;
	event.layerFrame = frame;
	return event;
}

AnimationFrameEvent layerVisibilityEvent(int32 step, uint32 layer, bool visible) {
	AnimationFrameEvent event;
	event.frame = step;
	event.kind = AnimationFrameEvent::kLayerVisibility;
	event.layerIndex = layer;
	event.layerVisible = visible;
	return event;
}

AnimationFrameEvent stopSoundFrameEvent(int32 step) {
	AnimationFrameEvent event;
	event.frame = step;
	event.kind = AnimationFrameEvent::kStopMainSound;
	return event;
}

// The event keeps only the pointer, so `target` must outlive the event. The stored value is cast
// back to 8 bits when committed.
AnimationFrameEvent commitByteFrameEvent(int32 step, uint8 *target, uint8 value) {
	AnimationFrameEvent event;
	event.frame = step;
	event.kind = AnimationFrameEvent::kCommit;
	event.commitTarget = target;
	event.commitValue = value;
	event.commit = [](void *where, uint32 v) { *(uint8 *)where = (uint8)v; };
	return event;
}

AnimationFrameEvent primarySpeechFrameEvent(int32 step, uint16 textId, uint8 variant, uint16 x, uint16 y, uint8 r,
                                            uint8 g, uint8 b) {
	AnimationFrameEvent event;
	event.frame = step;
	event.kind = AnimationFrameEvent::kPrimarySpeech;
	event.speechTextId = textId;
	event.speechVariant = variant;
	event.subtitleX = x;
	event.subtitleY = y;
	event.textRed = r;
	event.textGreen = g;
	event.textBlue = b;
	return event;
}

AnimationFrameEvent hookFrameEvent(int32 step, uint8 hook) {
	AnimationFrameEvent event;
	event.frame = step;
	event.kind = AnimationFrameEvent::kHook;
	event.hookId = hook;
	return event;
}

AnimationFrameEvent sceneStateFrameEvent(int32 step, uint8 code) {
	AnimationFrameEvent event;
	event.frame = step;
	event.kind = AnimationFrameEvent::kSceneState;
	event.sceneStateCode = code;
	return event;
}

// clear() and then resize() give 700 default records regardless of what `records` held before.
// Rows with an index of 700 or more are skipped, and a later row with the same index overwrites an
// earlier one.
void fillRoomDialogueRecords(Common::Array<DialogueChoiceRecord> &records, const RoomDialogueRow *rows,
                             uint32 count) {
	records.clear();
	records.resize(kDialogueRecordCount);
	for (DialogueChoiceRecord &record : records)
		record.isSelectable = 1;
	for (uint32 i = 0; i < count; i++) {
		if (rows[i].index >= kDialogueRecordCount)
			continue;
		DialogueChoiceRecord &record = records[rows[i].index];
		record.isAvailable = 1;
		record.textId = rows[i].textId;
		// These are the reserved fields that dialogueReplyTextId(), dialogueNavigation(),
		// dialogueNextMenu() and dialogueEffect() read back.
		record.reserved4 = rows[i].replyTextId;
		record.reserved2 = rows[i].navigation;
		record.reserved1 = rows[i].nextMenu;
		record.reserved5 = rows[i].effect;
	}
}

// Interruption is checked after every step that can take time (menu, speech, effect), so nothing
// is said or stored once the flow is left.
bool runRoomConversation(PlayableScene &scene, uint8 textGroup, Common::Array<DialogueChoiceRecord> &records,
                         const RoomConversationHooks &hooks) {
	DialogueMenu menu(scene.engine(), &scene);
	int level = 0;
	uint8 menuIndex = 0;
	while (!roomInterrupted(scene)) {
		// A level that went negative or past kLevels ends the conversation with false. This
		// happens, for example, when navigation 2 is taken at level 0 without levelsStopAtTop.
		if (level < 0 || level >= DialogueMenu::kLevels || menuIndex >= DialogueMenu::kMenus)
			return false;
		const uint8 choice = menu.choose(textGroup, records, (uint8)level, menuIndex);
		if (roomInterrupted(scene))
			return false;
		// 0xFF means the player backed out of the menu.
		if (choice == 0xFF) {
			hooks.goodbye();
			return false;
		}
		// For example, level 1, menu 2 and choice 3 give 3 + 7 * 12 = 87.
		const uint32 index = choice + 7u * (10u * (uint32)level + menuIndex);
		if (index >= records.size())
			return false;
		// A copy is taken, so the text and effect used are those from before runEffect() can
		// change the record.
		const DialogueChoiceRecord record = records[index];
		hooks.playerSays(record.textId);
		const uint8 reply = dialogueReplyTextId(record);
		if (reply != 0 && reply != 0xFF)
			hooks.otherSays(reply, dialogueEffect(record));
		if (roomInterrupted(scene))
			return false;
		const uint8 effect = dialogueEffect(record);
		// A choice whose effect reports that it leaves the menu is not offered again.
		if (hooks.runEffect(effect, index))
			records[index].isAvailable = 0;
		if (roomInterrupted(scene))
			return false;
		if (hooks.endsConversation && hooks.endsConversation(effect))
			return true;
		// An effect may have changed where its record leads (a navigation of 0 ends the talk).
		const DialogueChoiceRecord &after = records[index];
		int climb = 0;
		// Navigation 1 goes one level deeper and 2 and 4 go one or two levels back. 5 goes four
		// back only with levelsStopAtTop; otherwise it, like 3 and any other value, keeps both
		// level and menu.
		switch (dialogueNavigation(after)) {
		case 0:
			if (hooks.farewell)
				hooks.farewell();
			return false;
		case 1:
			climb = -1;
			break;
		case 2:
			climb = 1;
			break;
		case 4:
			climb = 2;
			break;
		case 5:
			if (!hooks.levelsStopAtTop)
				continue;
			climb = 4;
			break;
		default:
			continue;
		}
		level -= climb;
		// With levelsStopAtTop, climbing past the top stops at level 0 instead of ending the loop
		// at the bounds check.
		if (hooks.levelsStopAtTop && level < 0)
			level = 0;
		// The next menu is read from the record after the effect ran.
		menuIndex = dialogueNextMenu(after);
	}
	return false;
}

// Draws top and bottom bands across the full width, then left and right bands between them. At
// inset 220 the ring spans x 220..420 and y 220..260: the top and bottom bands fill it, and the
// side bands are empty and skipped.
void forEachRoomCurtainBand(uint16 viewportX, int inset, const std::function<void(const Common::Rect &)> &band) {
	const int thickness = 20;
	const int left = viewportX + inset, right = viewportX + 640 - inset;
	const int top = inset, bottom = 480 - inset;
	// Each band is clipped to the room; a band left empty by clipping is not passed on.
	auto clipped = [&](int l, int t, int r, int b) {
		l = MAX(l, 0);
		t = MAX(t, 0);
		r = MIN(r, (int)kRoomWidth);
		b = MIN(b, (int)kRoomHeight);
		if (l < r && t < b)
			band(Common::Rect((int16)l, (int16)t, (int16)r, (int16)b));
	};
	clipped(left, top, right, top + thickness);
	clipped(left, bottom - thickness, right, bottom);
	clipped(left, top + thickness, left + thickness, bottom - thickness);
	clipped(right - thickness, top + thickness, right, bottom - thickness);
}

const uint8 kHoldFirstNineFrames[10] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// Only the first remark with a matching action is said, as a secondary line with variant 0.
bool playRoomRemark(PlayableScene &scene, const RoomRemark *remarks, uint32 count, uint16 action) {
	for (uint32 i = 0; i < count; i++) {
		if (remarks[i].action == action) {
			scene.beginSecondarySpeechLine(remarks[i].line, 0);
			return true;
		}
	}
	return false;
}

} // namespace Velmora
