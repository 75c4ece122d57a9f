/*
 * Runs a dark maze of cells numbered 0..71, six to a row, with the current cell kept in story flag
 * 208 while the room itself stays the same. Each cell's kMazeDoors byte says which of six door
 * slots are open; the hotspot rebuild draws open or closed door patches and drops the hotspots of
 * closed doors. Actions 301..306 change the cell and set room state 2060..2065 for the door the
 * actor enters by, then fade out, rebuild and replay the walk in. Once the seal flag is set, a
 * guide leaves each cell on the route by the door kGuidePath gives. Every frame darkens the window
 * and relights squares around the actor and the guide through mask chunks.
 */
#include "chapter2/scene2060.h"

#include "game_strings.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 2060;
const uint16 kFirstState = 2060;

// One byte per cell; bits 0x20, 0x10, 0x08, 0x04, 0x02 and 0x01 open door slots 0..5 as in kDoors.
// E.g. entrance cell 42 holds 41 = 0x29, so slots 0, 2 and 5 are open.
const uint8 kMazeDoors[kMazeCellCount] = {
	1,  5,  14, 13, 14, 11, 22, 26, 38, 26, 39, 59, 34, 38, 45, 46, 63, 57, 33, 38, 26, 32, 48, 16,
	23, 40, 36, 13, 14, 10, 49, 6,  14, 24, 36, 41, 22, 41, 34, 6,  10, 18, 41, 17, 33, 34, 37, 41,
	23, 26, 20, 40, 18, 18, 50, 37, 9,  5,  44, 41, 37, 27, 18, 20, 9,  16, 22, 58, 37, 8,  20, 12};

struct GuideStep {
	uint8 cell;
	uint8 door;
};
// Each entry is a cell and the door slot the guide leaves by; only the first entry for a cell is
// used, and cells that are not listed get no guide.
const GuideStep kGuidePath[] = {{42, 0}, {36, 3}, {37, 0}, {31, 3}, {32, 4}, {38, 4}, {44, 5},
                                {50, 3}, {51, 0}, {45, 0}, {39, 3}, {40, 4}, {46, 5}, {52, 4},
                                {58, 2}, {57, 5}, {63, 3}, {64, 5}, {70, 3}, {71, 3}};

// Byte i of the step table is kStepRow[i % 12]; mazeConfig gives this table to the scene in place
// of the chapter room's table.
const uint8 kStepRow[12] = {8, 8, 7, 5, 10, 6, 10, 10, 4, 6, 4, 10};
struct MazeStepTable {
	uint8 bytes[kActorPathStepDeltaTableSize];
	MazeStepTable() {
		for (uint32 i = 0; i < kActorPathStepDeltaTableSize; i++)
			bytes[i] = kStepRow[i % 12];
	}
};
const MazeStepTable kMazeSteps;

/** Per door slot: its bit, open and closed patches, arrival pose and where the entry walk starts. */
struct DoorSlot {
	uint8 bit;
	uint32 openPatch;
	uint32 closedPatch;
	int16 arriveX, arriveY;
	uint8 facing;
	int16 fromX, fromY;
	uint8 fromRegion;
};
// Slots 0 and 1 walk in from y 0 to y 118, slot 2 from x 100 to 249, slot 3 from x 739 to 589, and
// slots 4 and 5 from y 483 to 364 with regions 6 and 7 given; 0xFF means the region is looked up
// at the start point.
const DoorSlot kDoors[6] = {
	{0x20, 5, 11, 378, 118, 3, 378, 0, 0xFF},   {0x10, 6, 12, 528, 118, 3, 528, 0, 0xFF},
	{0x08, 7, 13, 249, 244, 2, 100, 244, 0xFF}, {0x04, 8, 14, 589, 240, 4, 739, 240, 0xFF},
	{0x02, 9, 15, 338, 364, 0, 338, 483, 6},    {0x01, 10, 16, 488, 364, 0, 488, 483, 7},
};

const uint16 kFlagSeal = 207;
// Holds the current cell; 255 marks the maze as left.
const uint16 kFlagMazeCell = 208;
const uint8 kEntranceCell = 42;
const uint8 kExitCell = 71;
const uint8 kLeftMaze = 255;

const uint32 kLightChunk = 17;
const int kLightSize = 149;
const uint32 kFirstGuideChunk = 19;
const int kGuideSize = 69;
const uint32 kFirstBodyChunk = 25;
const uint32 kDescriptorChunk = 31;
const int kWindowLeft = 104;
const int kWindowRight = 743;
const uint32 kNameRowBytes = 41;

PlayableSceneConfig mazeConfig() {
	PlayableSceneConfig config = chapterRoomConfig(kRoom);
	config.actorPathStepDeltaTable = kMazeSteps.bytes;
	config.actorPathStepDeltaTableSize = kActorPathStepDeltaTableSize;
	return config;
}

} // namespace

// Any value past the table, 255 included, reads as the entrance cell.
uint8 mazeCell(uint8 stored) {
	return stored < kMazeCellCount ? stored : kEntranceCell;
}

uint8 mazeCellDoors(uint8 cell) {
	return kMazeDoors[mazeCell(cell)];
}

// Each animation block is zeroed and then given its run, which must fit the block. A missing or
// oversized run, a short bank, or descriptor bytes that are not whole records return false, and
// blocks already written stay as they are. Records past the bank's descriptor count are skipped.
bool installMazeActorBody(ActorSpriteBank &bank, const Common::Array<byte> *const runs[6],
                          const Common::Array<byte> &descriptors) {
	const uint32 block = ActorSpriteBank::kAnimationBlockSize;
	for (uint32 k = 0; k < ActorSpriteBank::kAnimationCount; k++) {
		const Common::Array<byte> *run = runs[k];
		if (!run || run->size() > block || bank.pixels.size() < (k + 1) * block)
			return false;
		memset(&bank.pixels[k * block], 0, block);
		if (!run->empty())
			memcpy(&bank.pixels[k * block], run->data(), run->size());
	}
	if (descriptors.size() % kActorSpriteRecordBytes != 0)
		return false;
	const uint32 records = MIN<uint32>(descriptors.size() / kActorSpriteRecordBytes, bank.descriptors.size());
	for (uint32 i = 0; i < records; i++) {
		const byte *r = descriptors.data() + i * kActorSpriteRecordBytes;
		ActiveActorSpriteDescriptor &d = bank.descriptors[i];
		d.streamOffset = READ_LE_UINT32(r);
		d.colourRunCount = READ_LE_UINT32(r + 4);
		d.shadowRunCount = READ_LE_UINT32(r + 8);
		d.hotX = (int16)READ_LE_UINT16(r + 12);
		d.hotY = (int16)READ_LE_UINT16(r + 16);
		d.extraValue1 = READ_LE_UINT16(r + 20);
		d.extraValue2 = READ_LE_UINT16(r + 24);
	}
	return true;
}

Scene2060::Scene2060(VelmoraEngine *engine) : PlayableScene(engine, mazeConfig()) {
	memset(_dark, 0, sizeof(_dark));
}

Scene2060::~Scene2060() {}

void Scene2060::setGuide(bool running, uint8 door, uint8 frame) {
	_guideRunning = running;
	_guideDoor = door;
	_guideFrame = frame;
	_guideFrameCount = door == 2 || door == 3 ? 30 : 24;
}

// All seven chunks are checked and copied before the bank is touched, so a missing one leaves the
// bank unchanged.
bool Scene2060::installSceneActorBank() {
	Common::Array<byte> chunks[7];
	const Common::Array<byte> *runs[6];
	for (uint32 k = 0; k < 7; k++) {
		const uint32 chunk = k < 6 ? kFirstBodyChunk + k : kDescriptorChunk;
		if (!_resources.chunkTable.isValidChunk(chunk))
			return false;
		const uint32 offset = _resources.slotOffset(chunk);
		const uint32 size = _resources.slotSize(chunk);
		if ((uint64)offset + size > _resources.arena.size())
			return false;
		chunks[k].resize(size);
		if (size)
			memcpy(chunks[k].data(), &_resources.arena[offset], size);
		if (k < 6)
			runs[k] = &chunks[k];
	}
	_actorBankInstalled = installMazeActorBody(_actorBanks.body, runs, chunks[6]);
	return _actorBankInstalled;
}

void Scene2060::runExitSideEffectsAfterLoop() {
	if (didLeaveSceneAfterLoop())
		fadePaletteToBlack();
}

// The bank is installed by whichever of this and prepareCustomGameplayLoop runs first; states
// 2060..2065 place the actor at that door's arrival pose.
void Scene2060::initializeCustomPreviewState() {
	if (!_actorBankInstalled)
		installSceneActorBank();
	initializeDefaultPreviewState();
	const uint16 state = currentRoomState(*this);
	if (state >= kFirstState && state < kFirstState + 6) {
		const DoorSlot &door = kDoors[state - kFirstState];
		setActiveActorPose(door.arriveX, door.arriveY, door.facing, 0);
	}
}

void Scene2060::prepareCustomGameplayLoop() {
	if (!_actorBankInstalled)
		installSceneActorBank();
}

// --- The cell ----------------------------------------------------------------------------

bool Scene2060::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (_surfaces.loadedPaletteMask.empty())
		return true;
	Common::Array<byte> names = _textStore.stageSmallRows();
	const char *passage = _engine->gameStrings().passageName;
	const uint32 nameLength = passage ? MIN<uint32>(strlen(passage), kNameRowBytes - 1) : 0;
	// Rows 1..6 all get the same passage name, cut to 40 characters and padded with zeros.
	for (uint32 row = 1; row <= 6; row++) {
		for (uint32 i = 0; i < kNameRowBytes && row * kNameRowBytes + i < names.size(); i++)
			names[row * kNameRowBytes + i] = i < nameLength ? (byte)passage[i] : 0;
	}
	beginRoomStateRebuild(*this);
	const uint8 doors = mazeCellDoors(roomFlag(*this, kFlagMazeCell));
	for (const DoorSlot &door : kDoors)
		drawArenaBlockList(*this, (doors & door.bit) ? door.openPatch : door.closedPatch, _surfaces.baseFramebuffer);
	// Entries 256..511 holding 1..6 stand for door slots 0..5; a closed door's entries are zeroed
	// before the hotspot table is loaded.
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	for (uint32 i = 256; i < 512 && i < working.size(); i++)
		if (working[i] >= 1 && working[i] <= 6 && !(doors & kDoors[working[i] - 1].bit))
			working[i] = 0;
	_surfaces.walkableMask = _surfaces.regionTable;
	for (byte &region : _surfaces.walkableMask)
		if (region >= 2 && region <= 7)
			region = 0;
	_hotspotTable.load(working, _resources.metadata, names);
	return true;
}

// Row 483 is where the walks through the two bottom doors start; it reports region 6 at x 338 and
// region 7 elsewhere.
uint8 Scene2060::paletteRegionAt(int x, int y) const {
	if (y == 483)
		return x == 338 ? 6 : 7;
	return PlayableScene::paletteRegionAt(x, y);
}

// Targets are clamped into the box of the door arrival points, x 249..589 and y 118..364, and are
// always accepted.
bool Scene2060::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	x = CLIP(x, 249, 589);
	y = CLIP(y, 118, 364);
	return true;
}

AmbientAudioProfile Scene2060::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

// --- Moving through the maze ----------------------------------------------------------------

bool Scene2060::dispatchCustomSceneAction(uint16 actionId) {
	// 301/302 go one row back and enter by slot 4 or 5, 303 goes one cell back by slot 3, 304 one
	// cell on by slot 2, and 305/306 one row on by slot 0 or 1. Moves clamp to cells 0 and 71;
	// e.g. 305 in cell 68 gives 71.
	if (actionId < 301 || actionId > 306)
		return false;
	uint8 &stored = roomFlag(*this, kFlagMazeCell);
	const uint8 cell = mazeCell(stored);
	switch (actionId) {
	case 301:
	case 302:
		stored = cell >= 6 ? cell - 6 : 0;
		setRoomState(*this, actionId == 301 ? 2064 : 2065);
		break;
	case 303:
		// 303 at the entrance and 304 at the exit leave the maze for states 2051 and 2070, with no
		// maze transition.
		if (cell == kEntranceCell) {
			stored = kLeftMaze;
			setRoomState(*this, 2051);
			return true;
		}
		stored = cell >= 1 ? cell - 1 : 0;
		setRoomState(*this, 2063);
		break;
	case 304:
		if (cell == kExitCell) {
			stored = kLeftMaze;
			setRoomState(*this, 2070);
			return true;
		}
		stored = cell + 1;
		setRoomState(*this, 2062);
		break;
	default:
		stored = MIN<uint8>(cell + 6, kExitCell);
		setRoomState(*this, actionId == 305 ? 2060 : 2061);
		break;
	}
	transitionToCurrentMazeState();
	return true;
}

// A true result from the fade ends the transition with the cell already changed but not rebuilt.
void Scene2060::transitionToCurrentMazeState() {
	const Common::Array<byte> palette = _surfaces.workingPalette;
	if (fadePaletteToBlack())
		return;
	_surfaces.workingPalette = palette;
	invalidatePresentationPalette();
	applySceneStateToHotspotsAndPatches(0xFF);
	runCustomEntrySequence();
	// A quit or a game loaded during the walk in keeps the pose it has.
	if (!roomInterrupted(*this))
		syncActiveActorPoseToGameState();
}

// With the seal found, the first kGuidePath entry for the cell picks the guide's door, unless the
// actor arrives by that same door; e.g. in cell 42 the guide leaves by slot 0, except in state
// 2060.
void Scene2060::runCustomEntrySequence() {
	_guideDoor = 0;
	_guideFrame = 0;
	_guideFrameCount = 0;
	_guideActive = false;
	const uint16 state = currentRoomState(*this);
	if (roomFlag(*this, kFlagSeal) != 0) {
		const uint8 cell = mazeCell(roomFlag(*this, kFlagMazeCell));
		for (const GuideStep &step : kGuidePath) {
			if (step.cell != cell)
				continue;
			if (state != kFirstState + step.door) {
				_guideDoor = step.door;
				_guideFrameCount = step.door == 2 || step.door == 3 ? 30 : 24;
				_guideActive = step.door < 6;
			}
			break;
		}
	}
	_guideRunning = false;
	if (state < kFirstState || state >= kFirstState + 6)
		return;
	const DoorSlot &door = kDoors[state - kFirstState];
	runEntryPathAndGuide(door.fromX, door.fromY, door.facing, door.fromRegion, door.arriveX, door.arriveY);
	_activeActorCel = 0;
	_activeActorRegion = paletteRegionAt(_activeActorX, _activeActorY);
}

// After the fade-in, the path plays one frame per 60 ms wait from frame 1 on. Meanwhile the guide
// advances one frame per wait and replays sample 47 whenever sound channel 0 is idle. The loop
// runs until both are done, so 30 guide frames take about 1.8 s.
void Scene2060::runEntryPathAndGuide(int x0, int y0, uint8 facing, uint8 region, int x1, int y1) {
	_activeActorX = x0;
	_activeActorY = y0;
	_activeActorFacing = facing;
	_activeActorCel = 0;
	_activeActorRegion = region == 0xFF ? paletteRegionAt(x0, y0) : region;
	drawPlayableComposite();
	if (fadePaletteFromBlack())
		return;
	queueActorPathWithPaletteRegionRouting(x0, y0, x1, y1, 0xFF, 0);
	const Common::Array<ActorPathFrame> &frames = _pathController.frames();
	_guideRunning = _guideActive;
	_concurrentPathActive = frames.size() > 1;
	_guideFrame = 0;
	uint32 i = 1;
	bool interrupted = false;
	while ((_concurrentPathActive || _guideRunning) && !_engine->shouldQuit()) {
		if (_concurrentPathActive && i < frames.size()) {
			const ActorPathFrame &f = frames[i];
			_activeActorX = f.x;
			_activeActorY = f.y;
			_activeActorFacing = f.facing;
			_activeActorCel = f.cel;
			_activeActorRegion = f.drawOrder;
		}
		if (_guideRunning && !soundPlayer(0).isPlaying())
			playRoomSample(*this, 47, 50);
		if (waitSceneMillis(60, true)) {
			interrupted = true;
			break;
		}
		if (++i >= frames.size())
			_concurrentPathActive = false;
		if (++_guideFrame >= _guideFrameCount)
			_guideRunning = false;
	}
	const uint8 lastFacing = frames.empty() ? facing : frames[frames.size() - 1].facing;
	_concurrentPathActive = false;
	_guideRunning = false;
	// An interrupted walk returns at once if the flow is being left; otherwise the step-advance
	// request is consumed and the arrival pose is still set.
	if (interrupted) {
		if (_engine->shouldLeaveCurrentFlow())
			return;
		consumeStepAdvanceRequest();
	}
	if (animationPlaybackShouldStop())
		return;
	setActiveActorPose(x1, y1, lastFacing, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

// --- The dark composite ------------------------------------------------------------------------

void Scene2060::buildDarkTables() {
	// _dark[n][c] is colour c sent n times through the remap table; without a 256-entry table
	// every level is the identity.
	const Common::Array<byte> &t = _surfaces.presentationRemapTable;
	_hasRemapTable = t.size() >= 256;
	for (uint32 c = 0; c < 256; c++)
		_dark[0][c] = (byte)c;
	for (uint32 pass = 1; pass <= 4; pass++)
		for (uint32 c = 0; c < 256; c++)
			_dark[pass][c] = _hasRemapTable ? t[_dark[pass - 1][c]] : (byte)c;
}

// The saved framebuffer pixel gives a depth class, and the class gives a threshold; the pixel
// covers feet at feetY when the threshold is at least feetY. Missing table entries count as 0, and
// offsets off the framebuffer never cover.
bool Scene2060::inFront(int x, int y, int feetY) const {
	const Common::Array<byte> &classes = _surfaces.depthLayerTable;
	const Common::Array<uint16> &thresholds = _surfaces.workingDepthThresholds;
	const uint32 offset = (uint32)x + 1024u * (uint32)y;
	if (!isFramebufferOffsetValid(offset))
		return false;
	const uint8 value = savedFramebufferPixelAt(offset);
	const uint8 depthClass = value < classes.size() ? classes[value] : 0;
	const uint16 threshold = depthClass < thresholds.size() ? thresholds[depthClass] : 0;
	return (int)threshold >= feetY;
}

void Scene2060::restoreSquare(int cx, int cy, int size) {
	const int half = size / 2;
	const int left = MAX(cx - half, 0);
	const int right = MIN(cx + half, (int)kRoomWidth - 1);
	const int top = MAX(cy - half, 0);
	const int bottom = MIN(cy + half, (int)kRoomHeight - 1);
	if (left > right || top > bottom)
		return;
	const Common::Rect r((int16)left, (int16)top, (int16)(right + 1), (int16)(bottom + 1));
	_surfaces.sceneFramebuffer.blitFrom(_surfaces.baseFramebuffer, r, Common::Point(r.left, r.top));
}

void Scene2060::restoreActorLightBackgroundRect(int x, int y) {
	restoreSquare(x, y, kLightSize);
}

// The guide starts at its door's arrival point and moves 5 pixels a frame: up for slots 0 and 1,
// left for 2, right for 3, and down for 4 and 5. E.g. slot 2 at frame 29 is at x 249 - 145 = 104,
// the window's left edge.
bool Scene2060::guideCentre(int &x, int &y) const {
	if (!_guideRunning || _guideFrame >= _guideFrameCount || _guideDoor >= 6)
		return false;
	const int f = _guideFrame;
	if (f > (_guideDoor == 2 || _guideDoor == 3 ? 29 : 23))
		return false;
	const DoorSlot &door = kDoors[_guideDoor];
	x = door.arriveX;
	y = door.arriveY;
	switch (_guideDoor) {
	case 0:
	case 1:
		y -= 5 * f;
		break;
	case 2:
		x -= 5 * f;
		break;
	case 3:
		x += 5 * f;
		break;
	default:
		y += 5 * f;
		break;
	}
	return true;
}

void Scene2060::restoreGuideBackgroundRect() {
	int cx, cy;
	if (guideCentre(cx, cy))
		restoreSquare(cx, cy, kGuideSize);
}

// Needs 149 * 149 = 22201 mask bytes. Per pixel, 0 darkens only scenery in front of the actor,
// 1..3 give that level or level 4 where scenery is in front, 208 always gives level 4, and other
// values leave what was drawn. Darkened pixels come from the base framebuffer.
void Scene2060::drawActorLightLayer(int x, int y) {
	if (!_resources.chunkTable.isValidChunk(kLightChunk) ||
	    _resources.slotSize(kLightChunk) < (uint32)(kLightSize * kLightSize) ||
	    (uint64)_resources.slotOffset(kLightChunk) + kLightSize * kLightSize > _resources.arena.size())
		return;
	const byte *mask = &_resources.arena[_resources.slotOffset(kLightChunk)];
	const byte *base = framebufferPixels(_surfaces.baseFramebuffer);
	byte *out = framebufferPixels(_surfaces.sceneFramebuffer);
	const int half = kLightSize / 2;
	for (int row = 0; row < kLightSize; row++) {
		const int py = y - half + row;
		if (py < 0 || py >= (int)kRoomHeight)
			continue;
		for (int col = 0; col < kLightSize; col++) {
			const int px = x - half + col;
			if (px < 0 || px >= (int)kRoomWidth)
				continue;
			const uint8 m = mask[row * kLightSize + col];
			const uint32 o = (uint32)px + 1024u * (uint32)py;
			if (m == 0) {
				if (inFront(px, py, y))
					out[o] = _dark[4][base[o]];
			} else if (m <= 3) {
				out[o] = _dark[inFront(px, py, y) ? 4 : m][base[o]];
			} else if (m == 208) {
				out[o] = _dark[4][base[o]];
			}
		}
	}
}

// Works as the actor light does, but depth is tested against the guide's centre row, and values
// other than 0..3 and 208 are written as colours, which draws the guide itself.
void Scene2060::drawGuideLayer() {
	int cx, cy;
	if (!guideCentre(cx, cy))
		return;
	const uint32 chunk = kFirstGuideChunk + _guideDoor;
	if (!_resources.chunkTable.isValidChunk(chunk) || _resources.slotSize(chunk) < (uint32)(kGuideSize * kGuideSize) ||
	    (uint64)_resources.slotOffset(chunk) + kGuideSize * kGuideSize > _resources.arena.size())
		return;
	const byte *mask = &_resources.arena[_resources.slotOffset(chunk)];
	const byte *base = framebufferPixels(_surfaces.baseFramebuffer);
	byte *out = framebufferPixels(_surfaces.sceneFramebuffer);
	const int half = kGuideSize / 2;
	for (int row = 0; row < kGuideSize; row++) {
		const int py = cy - half + row;
		if (py < 0 || py >= (int)kRoomHeight)
			continue;
		for (int col = 0; col < kGuideSize; col++) {
			const int px = cx - half + col;
			if (px < 0 || px >= (int)kRoomWidth)
				continue;
			const uint8 m = mask[row * kGuideSize + col];
			const uint32 o = (uint32)px + 1024u * (uint32)py;
			const bool front = m != 208 && inFront(px, py, cy);
			if (m == 208 || front)
				out[o] = _dark[4][base[o]];
			else if (m >= 1 && m <= 3)
				out[o] = _dark[m][base[o]];
			else if (m != 0)
				out[o] = m;
		}
	}
}

// The window is darkened, the squares around the actor and the guide are restored from the base,
// and the actor is drawn. The light and guide masks then decide which of those pixels go dark
// again.
void Scene2060::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	buildDarkTables();
	copyBaseFramebufferToSceneFramebuffer();
	byte *out = framebufferPixels(_surfaces.sceneFramebuffer);
	if (_hasRemapTable) {
		for (uint32 row = 0; row < kRoomHeight; row++) {
			byte *line = out + row * 1024u;
			for (int px = kWindowLeft; px <= kWindowRight; px++)
				line[px] = _dark[4][line[px]];
		}
	}
	if (drawActor)
		restoreActorLightBackgroundRect(x, y);
	restoreGuideBackgroundRect();

	// thresholds[1] is set from the actor's drawOrder and position. With 0, class-1 scenery covers
	// only feet at y 0 or less; with 0xFFFF it covers any feet. E.g. drawOrder 4 covers at x 200
	// but not at x 218.
	Common::Array<uint16> &thresholds = _surfaces.workingDepthThresholds;
	thresholds = _surfaces.baseDepthThresholds;
	if (thresholds.size() >= 2) {
		uint16 &covering = thresholds[1];
		switch (drawOrder) {
		case 1:
			covering = 0;
			break;
		case 2:
			covering = y > 89 ? 0 : 0xFFFF;
			break;
		case 3:
			covering = y > 88 ? 0 : 0xFFFF;
			break;
		case 4:
			covering = x > 217 ? 0 : 0xFFFF;
			break;
		case 5:
			covering = x <= 624 ? 0 : 0xFFFF;
			break;
		case 6:
			covering = y <= 390 ? 0 : 0xFFFF;
			break;
		case 7:
			covering = y < 392 ? 0 : 0xFFFF;
			break;
		default:
			break;
		}
	}
	drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY, -1);
	if (drawActor)
		drawActorLightLayer(x, y);
	drawGuideLayer();
	drawActionOverlayLayer();
}

} // namespace Velmora
