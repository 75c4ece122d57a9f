/*
 * Runs the shack room: it loads the archive, walk map, texts, animations and video, and builds the
 * room picture from a base picture plus patches chosen by its state flags. A click is mapped
 * through the region mask to a hotspot, records the hotspot, verb and item, and starts a walk. On
 * arrival, arrive() hands the click to useItem, examine or useHotspot. Each frame, update() drives
 * speech, inventory handling, the current action, walking, idle motion and the camera, and draw()
 * composes the view or shows the film or the interrogation. The flags are saved by captureState,
 * and restoreState rebuilds the picture from them.
 */
#include "dashwick/rooms/chapter3/scene5030.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/path.h"
#include "common/textconsole.h"

#include "dashwick/actor/walk_map.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "dashwick/state/desert_bytes.h"
#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "debug_channels.h"

#include <algorithm>

namespace Velmora {
namespace Dashwick {

namespace {

// 16-bit 5-6-5 pixels, used for the room picture and the screen; fadeView takes its channels apart
// by this layout.
const Graphics::PixelFormat kRgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
const uint kDebugShack = kDebugEngine | kDebugResources;
// Two bytes per pixel; the picture chunk must be exactly this size or loadRoomGraphics fails.
const uint32 kBackgroundBytes = (uint32)Scene5030::kRoomWidth * Scene5030::kRoomHeight * 2;
const uint32 kRowWidth = SceneTextStore::kLargeRowWidth;
const uint16 kFirstStageRow = SceneTextStore::kFirstStageRecord;
// A cue whose voice plus row count exceeds this is skipped, both for stage rows and for inventory
// replies.
const uint32 kLastVoice = 6000;
// Caps the time fed to walking and the camera at 100 ms per frame, so a long stall moves the hero
// no further than one normal step.
const uint32 kMaxStep = 100;
// Divides the perspective height to give a walk scale of 1.0 at this height; footstep volume uses
// the same ratio.
const float kFullHeight = 455.0f;

/** The object each pickable hotspot holds and its patch chunks (plain, sunlit; -1 none). */
const struct Pickup {
	uint8 hotspot;
	uint8 item;
	// A value of -1 means that picture has no patch for the object; its slot in _pickupPatches is
	// then left empty.
	int8 plainChunk;
	int8 sunlitChunk;
} kPickups[5] = {{5, 8, 20, 21}, {9, 1, 18, -1}, {14, 2, 15, 16}, {16, 24, 19, 19}, {17, 3, 17, -1}};

/** The pictures store their pixels little-endian; a big-endian host turns each one round. */
void pixelsFromLittleEndian(Graphics::ManagedSurface &surface) {
	// On a little-endian host the first byte of the value 1 is 1 and the pixels are already in
	// place; otherwise each one is rewritten in place through READ_LE_UINT16.
	const uint16 probe = 1;
	if (*(const byte *)&probe == 1)
		return;
	uint16 *pixels = (uint16 *)surface.getPixels();
	for (uint32 i = 0, n = (uint32)surface.w * surface.h; i < n; ++i)
		pixels[i] = READ_LE_UINT16(pixels + i);
}

// Fails when the chunk cannot be read or its runs do not pass validPatch.
bool readPatch(ChunkArchive &archive, uint chunk, Common::Array<byte> &patch) {
	return archive.readVariableChunk(chunk, patch) && Scene5030::validPatch(patch);
}

} // namespace

// Indexed by hotspot number. click() takes from each entry the approach point, the facing, whether
// to walk on look and on use, and the point to turn towards otherwise. Entry 0 is never read,
// because click() returns before the table for hotspot 0.
const Scene5030::Hotspot Scene5030::kHotspotTable[kHotspots] = {
    {{0, 0}, 0, false, false, {0, 0}},
    {{101, 507}, 7, true, false, {42, 451}},
    {{101, 507}, 7, true, true, {42, 451}},
    {{406, 383}, 0, false, false, {406, 360}},
    {{1062, 473}, 1, false, false, {1212, 459}},
    {{942, 407}, 0, true, true, {942, 385}},
    {{1215, 542}, 7, true, true, {1169, 479}},
    {{406, 383}, 7, true, false, {371, 336}},
    {{1062, 473}, 7, false, false, {1100, 450}},
    {{1019, 405}, 0, true, true, {1019, 375}},
    {{1215, 542}, 7, true, true, {1271, 477}},
    {{1215, 542}, 7, true, true, {1100, 427}},
    {{495, 381}, 7, false, false, {545, 362}},
    {{873, 409}, 1, false, false, {844, 385}},
    {{974, 406}, 7, false, true, {974, 380}},
    {{262, 426}, 0, true, false, {253, 399}},
    {{262, 426}, 7, false, true, {208, 400}},
    {{609, 379}, 1, true, true, {652, 360}},
    {{1062, 473}, 1, false, true, {1100, 450}},
    {{1215, 542}, 7, false, false, {0, 0}},
};

// _speech draws on _shackRandom, the same source whose seed captureState saves.
Scene5030::Scene5030(Audio::Mixer *mixer, DashwickAudio &audio, DashwickInventory &inventory,
                     const DashwickStrings &strings, DashwickGameType type)
    : _audio(audio), _inventory(inventory), _strings(strings), _gameType(type), _shackRandom("dashwickShack"),
      _interrogation(mixer, DashwickStrings::codePage(strings.language())), _speech(audio, _shackRandom) {}

Scene5030::~Scene5030() {
	// Speech is stopped before the video is closed.
	_speech.stop();
	_video.close();
}

// --- Loading ------------------------------------------------------------------------

bool Scene5030::openRoom(uint16 room) {
	// Room 5030 always opens; 5031 and 5032 open only in the full game. _room is set before the
	// archive opens and stays set even if that fails.
	if (room != 5030 && !(_gameType == kDashwickFullGame && (room == 5031 || room == 5032)))
		return false;
	_room = room;
	return _archive.open(Common::Path("RESOURCE.E03"), kArchiveChunks);
}

bool Scene5030::load(uint16 room) {
	if (!openRoom(room) ||
	    !loadDashwickWalkMap(_archive, kRoomWidth, kRoomHeight, _regionMask, _regionTable, _zoneData, 1, 3) ||
	    !_texts.load("RESOURCE.003", "Dashwick shack", 503, SceneTextStore::kRoomStaticSection,
	                 SceneTextStore::kRoomStaticCueOffset, false))
		return false;
	// The screen is 768 rows tall; the room is drawn only into the band from kViewTop to kViewTop
	// + kViewHeight.
	_screen.create(kViewWidth, 768, kRgb565);
	if (!_actor.load(0) || !_getUpAnimation.load(_archive, 47, 20) || !_cleaningAnimation.load(_archive, 42, 18) ||
	    !_hatchAnimation.load(_archive, 14, 2) || !loadRoomGraphics() || !_video.load("DATAVE03.001"))
		return false;
	// Runs last because it reads the stage rows and cues loaded by _texts.
	buildRowTables();
	debugC(1, kDebugShack, "Dashwick demo: scene 5030, 152 walking cels, room animations and hotspot mask loaded");
	return true;
}

// The layout is a little-endian run count, then for each run x, y and length followed by length
// 16-bit pixels. Every run must lie inside the room and the runs must use up the data exactly: one
// run of 3 pixels needs 2 + 6 + 6 = 14 bytes.
bool Scene5030::validPatch(const Common::Array<byte> &data) {
	const uint32 size = data.size();
	if (size < 2)
		return false;
	const uint32 count = READ_LE_UINT16(data.data());
	uint32 at = 2;
	for (uint32 run = 0; run < count; ++run) {
		// at never passes size, so the unsigned subtraction cannot wrap.
		if (size - at < 6)
			return false;
		const uint32 x = READ_LE_UINT16(data.data() + at);
		const uint32 y = READ_LE_UINT16(data.data() + at + 2);
		const uint32 length = READ_LE_UINT16(data.data() + at + 4);
		at += 6;
		// Dividing the remaining bytes by 2 checks that the pixels are there without multiplying
		// length, which could overflow.
		if (length == 0 || x + length > (uint32)kRoomWidth || y >= (uint32)kRoomHeight || (size - at) / 2 < length)
			return false;
		at += 2 * length;
	}
	return at == size;
}

bool Scene5030::loadRoomGraphics() {
	// The picture is read straight into the room surface: it is rebuilt after every change of state.
	const uint picture = _cleaned ? 4 : 0;
	if (_archive.chunkSize(picture) != kBackgroundBytes)
		return false;
	if (_background.w != kRoomWidth || _background.h != kRoomHeight)
		_background.create(kRoomWidth, kRoomHeight, kRgb565);
	// The whole picture is read in one block, which works only if rows are packed with no padding.
	if (_background.pitch != kRoomWidth * 2 ||
	    !_archive.readChunkBytes(picture, (byte *)_background.getPixels(), kBackgroundBytes))
		return false;
	pixelsFromLittleEndian(_background);
	if (!_lidHandAnimation.load(_archive, _cleaned ? 45 : 43, 33) || !_lidAnimation.load(_archive, _cleaned ? 46 : 44, 5) ||
	    !_unplugAnimation.load(_archive, _cleaned ? 39 : 40, 59))
		return false;
	if (!readPatch(_archive, _cleaned ? 6 : 5, _unpluggedPatch) || !readPatch(_archive, _cleaned ? 8 : 7, _lidOpenPatch) ||
	    !readPatch(_archive, _cleaned ? 10 : 9, _lidClosedPatch) || !readPatch(_archive, _cleaned ? 27 : 26, _localPatch))
		return false;
	for (uint i = 0; i < ARRAYSIZE(kPickups); ++i) {
		const int chunk = _cleaned ? kPickups[i].sunlitChunk : kPickups[i].plainChunk;
		// Each slot is cleared so a reload after a state change never keeps the other picture's
		// patch; a taken object's patch is drawn at once.
		_pickupPatches[i].clear();
		if (chunk >= 0 && !readPatch(_archive, (uint)chunk, _pickupPatches[i]))
			return false;
		if (_taken[kPickups[i].hotspot])
			applyDashwickPatch(_pickupPatches[i], _background, 0, 0);
	}
	// layer is reused across drawChunk calls, so every chunk after the first is read into the same
	// buffer.
	Common::Array<byte> layer;
	const auto drawChunk = [&](uint chunk) {
		return readPatch(_archive, chunk, layer) && applyDashwickPatch(layer, _background, 0, 0);
	};
	// Before the cooler is moved, the lid, the plug and, in drain state 2, chunk 11 are drawn.
	// After it is moved, the hatch is drawn as chunk 12 in state 1 and chunk 13 otherwise, with
	// chunk 24 added in state 3.
	if (!_coolerMoved) {
		applyDashwickPatch(_lidOpen ? _lidOpenPatch : _lidClosedPatch, _background, 0, 0);
		if (_unplugged)
			applyDashwickPatch(_unpluggedPatch, _background, 0, 0);
		if (_drainState == 2 && !drawChunk(11))
			return false;
	} else {
		if (!drawChunk(_hatchState == 1 ? 12 : 13))
			return false;
		if (_hatchState == 3 && !drawChunk(24))
			return false;
	}
	// The local patch goes on last, over everything drawn before it.
	applyDashwickPatch(_localPatch, _background, 0, 0);
	return true;
}

// Unlike loadRoomGraphics, a patch that cannot be read here is a fatal error.
void Scene5030::applyPatch(uint chunk) {
	Common::Array<byte> patch;
	if (!readPatch(_archive, chunk, patch))
		error("Cannot load Dashwick room patch %u", chunk);
	applyDashwickPatch(patch, _background, 0, 0);
}

// Each cue gives a first row, a count byte and a voice. Its rows get consecutive voices and share
// one end row: first = kFirstStageRow + 4, count 3, voice 200 gives rows 4 to 6 the voices 200 to
// 202 and the end row first + 2. Cues out of range or with voice 0 are skipped, and a later cue
// overwrites rows an earlier one set.
void Scene5030::buildRowTables() {
	const uint32 rows = _texts.stageLargeRows().size() / kRowWidth;
	_rowVoices.clear();
	_rowEnds.clear();
	_rowVoices.resize(rows, 0);
	_rowEnds.resize(rows, 0);
	const Common::Array<byte> &cues = _texts.stageCues();
	for (uint32 at = 0; at + SceneTextStore::kCueSize <= cues.size(); at += SceneTextStore::kCueSize) {
		const uint32 first = READ_LE_UINT16(cues.data() + at);
		// A count of 0 stands for one row, in the bounds as in the rows written.
		const uint32 count = MAX<uint32>(cues[at + 2], 1);
		const uint32 voice = READ_LE_UINT16(cues.data() + at + 3);
		if (first < kFirstStageRow || first + count > rows + kFirstStageRow || voice == 0 || voice + count > kLastVoice)
			continue;
		for (uint32 i = 0; i < count; ++i) {
			_rowVoices[first - kFirstStageRow + i] = (uint16)(voice + i);
			_rowEnds[first - kFirstStageRow + i] = (uint16)(first + count - 1);
		}
	}
}

uint16 Scene5030::rowVoice(uint16 row) const {
	// A row outside the table has voice 0 and end 0.
	return row >= kFirstStageRow && row - kFirstStageRow < (int)_rowVoices.size() ? _rowVoices[row - kFirstStageRow]
	                                                                               : 0;
}

uint16 Scene5030::rowEnd(uint16 row) const {
	return row >= kFirstStageRow && row - kFirstStageRow < (int)_rowEnds.size() ? _rowEnds[row - kFirstStageRow] : 0;
}

uint32 Scene5030::staticRowCount() const {
	return _texts.staticLargeRows().size() / kRowWidth;
}

// --- Start, resume, options ---------------------------------------------------------

void Scene5030::start(uint32 now) {
	// _startPending makes resume() restart the music and, in room 5031, place the hero; room 5030
	// then begins the wake-up film.
	_now = _lastUpdate = now;
	_idleHead.reset(now);
	_idleBody.reset(now);
	_startPending = true;
	resume();
	if (_room == 5030)
		startAction(kActionWakeUpFilm);
}

void Scene5030::resume() {
	// The music restarts on a pending start or whenever it has stopped; everything after that runs
	// only once per pending start.
	if (_startPending || !_audio.musicPlaying())
		_audio.playMusic(11, false, false);
	if (!_startPending)
		return;
	_startPending = false;
	if (_room == 5031) {
		// Room 5031 puts the hero at the door point facing 3, centres the camera on him and starts
		// the entry action.
		placeHero(Common::Point(1215, 542), 3);
		setCameraX(_heroPosition.x - kViewWidth / 2);
		startAction(kActionEnterShack);
	}
}

void Scene5030::placeHero(Common::Point position, uint8 facing) {
	_heroPosition = position;
	// Facing is kept to 0 to 7, and the walk path is reset so no earlier steps remain.
	_heroFacing = facing & 7;
	_walkPath.reset(position, 0);
}

void Scene5030::setOptions(bool antialias, bool fastScrolling) {
	_antialias = antialias;
	_fastScrolling = fastScrolling;
}

void Scene5030::setCameraX(int x) {
	// The camera never leaves 0 to kMaxCameraX.
	_cameraX = CLIP<int>(x, 0, kMaxCameraX);
}

// --- Hotspots and captions ----------------------------------------------------------

uint8 Scene5030::hotspotAt(Common::Point p) const {
	// Screen points outside the view band give 0. The hotspot column is region table entries 256
	// to 511, hence the size check before the lookup.
	if (p.x < 0 || p.x >= kViewWidth || p.y < kViewTop || p.y >= kViewTop + kViewHeight)
		return 0;
	const uint32 index = (uint32)(p.y - kViewTop) * kRoomWidth + (uint32)(p.x + _cameraX);
	if (index >= _regionMask.size() || 256u + 255u >= _regionTable.size())
		return 0;
	uint8 r = _regionTable[256 + _regionMask[index]];
	// Region 2 reads as 1 until hotspot 1 has been examined.
	if (r == 2 && !_examined[1])
		r = 1;
	// Before the cooler is moved, 6 and 20 read as 8, 21 as nothing and 19 as 11. After it is
	// moved, 18, 20 and 21 read as 8, 8 and 19 as nothing, and 11 as 6.
	if (!_coolerMoved) {
		if (r == 6 || r == 20)
			r = 8;
		else if (r == 21)
			r = 0;
		else if (r == 19)
			r = 11;
	} else {
		if (r == 18 || r == 20 || r == 21)
			r = 8;
		else if (r == 8 || r == 19)
			r = 0;
		else if (r == 11)
			r = 6;
	}
	// Hotspot 10 is gone once unplugged, and taken objects are gone. The range test comes before
	// _taken[r] so no index past the table is read.
	if ((r == 10 && _unplugged) || r >= kHotspots || _taken[r])
		return 0;
	return r;
}

Common::U32String Scene5030::hotspotName(uint8 hotspot) const {
	// Examined objects are named by the item they hold, and hotspot 7 by the shirt text; all
	// others take the shack name.
	if (hotspot < kHotspots && _examined[hotspot]) {
		switch (hotspot) {
		case 5:
			return _inventory.name(8);
		case 9:
			return _inventory.name(1);
		case 17:
			return _inventory.name(3);
		case 7:
			return _strings.text(DashwickStrings::kTextShirt);
		default:
			break;
		}
	}
	return _strings.shackHotspotName(hotspot);
}

Common::U32String Scene5030::actionCaption(uint8 hotspot, DashwickVerb verb, uint8 item) const {
	const Common::U32String name = hotspotName(hotspot);
	const bool look = verb == kDashwickVerbLook;
	// An open hatch with no item and a verb other than look is captioned as close plus its name,
	// before any scene caption is sought.
	if (!look && hotspot == 6 && !item && _hatchState == 3) {
		Common::U32String out = _strings.text(DashwickStrings::kTextClose);
		out += name;
		return out;
	}
	const char *variant = nullptr;
	// The variant picks a scene-specific caption: item 2 on a hatch in state 2 or higher is
	// "unlocked", an open lid is "open", and the drain in state 2 is "closed".
	if (item == 2 && hotspot == 6 && _hatchState >= 2)
		variant = "unlocked";
	else if (!look && !item && ((hotspot == 6 && _hatchState == 3) || (hotspot == 18 && _lidOpen)))
		variant = "open";
	else if (!look && !item && hotspot == 11 && _drainState == 2)
		variant = "closed";
	const Common::U32String caption = _strings.sceneActionCaption(5030, hotspot, item, look, variant);
	if (!caption.empty())
		return DashwickStrings::formatActionCaption(caption, _inventory.name(item), name);

	// With no scene caption, the text is built from parts: use plus the item, plus with and the
	// hotspot when there is one, or for no item the verb chosen below plus the name.
	Common::U32String out;
	if (item) {
		out = _strings.text(DashwickStrings::kTextUse);
		out += _inventory.name(item);
		if (hotspot) {
			out += _strings.text(DashwickStrings::kTextWith);
			out += name;
		}
		return out;
	}
	if (!hotspot)
		return out;
	DashwickStrings::TextId verbText = DashwickStrings::kTextUse;
	if (look) {
		// Hotspots 2 to 4 are looked through rather than looked at.
		verbText = hotspot >= 2 && hotspot <= 4 ? DashwickStrings::kTextLookThrough : DashwickStrings::kTextLook;
	} else if (hotspot == 6 && _hatchState == 3) {
		return _strings.text(DashwickStrings::kTextLeaveHatch);
	} else if (hotspot == 10) {
		return _strings.text(DashwickStrings::kTextUnplugCooler);
	} else {
		switch (hotspot) {
		case 5:
		case 9:
		case 14:
		case 16:
		case 17:
			verbText = DashwickStrings::kTextTake;
			break;
		case 18:
			verbText = _lidOpen ? DashwickStrings::kTextClose : DashwickStrings::kTextOpen;
			break;
		case 8:
			verbText = DashwickStrings::kTextMove;
			break;
		case 11:
			verbText = _drainState == 2 ? DashwickStrings::kTextClose : DashwickStrings::kTextOpen;
			break;
		case 12:
			verbText = DashwickStrings::kTextUsePhone;
			break;
		case 13:
			verbText = DashwickStrings::kTextTakeFromShelf;
			break;
		case 1:
		case 3:
		case 4:
		case 6:
			verbText = DashwickStrings::kTextOpen;
			break;
		default:
			break;
		}
	}
	out = _strings.text(verbText);
	out += name;
	return out;
}

uint8 Scene5030::actionCursor(uint8 hotspot) const {
	// Cursor 7 marks only the open hatch; alternateVerb turns it into use there and look
	// everywhere else.
	return hotspot == 6 && _hatchState == 3 ? 7 : 0;
}

DashwickVerb Scene5030::alternateVerb(uint8 hotspot) const {
	return actionCursor(hotspot) ? kDashwickVerbUse : kDashwickVerbLook;
}

bool Scene5030::canSkipExit(uint8 hotspot) const {
	// _hatchExitSkippable is taken from the desert passage byte in restoreState.
	return _gameType == kDashwickFullGame && hotspot == 6 && _hatchState == 3 && _hatchExitSkippable;
}

void Scene5030::skipExit(uint8 hotspot) {
	if (busy() || speaking() || !canSkipExit(hotspot))
		return;
	// The pending click is dropped and finishAction runs the leave action's end at once, without
	// its animation.
	_walkPath.reset(_heroPosition, 0);
	_clickedHotspot = _clickedItem = 0;
	_clickedVerb = kDashwickVerbNone;
	_caption.clear();
	_action = kActionLeaveThroughHatch;
	finishAction();
}

void Scene5030::waitForExitClick(uint32 now) {
	// The idle clocks are paused by the time since the last update, so waiting here does not count
	// as idle time.
	_idleHead.pause(now - _lastUpdate);
	_idleBody.pause(now - _lastUpdate);
	_now = _lastUpdate = now;
}

// --- State of play ------------------------------------------------------------------

bool Scene5030::busy() const {
	// A pending room change counts as busy, as do inventory handling and any action.
	return _inventory.handling() || _action != kActionNone || nextRoom != 0;
}

bool Scene5030::canSave() const {
	return !busy() && !speaking() && !_escaped && !walking();
}

bool Scene5030::speaking() const {
	// During the interrogation only its own speech counts.
	if (_action == kActionInterrogation)
		return _interrogation.speech().shown();
	return _speechRow != 0;
}

uint Scene5030::speechFrame() const {
	return _speech.mouth(_now);
}

const Common::U32String &Scene5030::subtitle() const {
	return _action == kActionInterrogation ? _interrogation.speech().text() : _speech.text();
}

uint8 Scene5030::subtitleColor() const {
	return _action == kActionInterrogation ? _interrogation.speech().colour() : _speech.colour();
}

bool Scene5030::playingVideo() const {
	return filmAction();
}

void Scene5030::skipVideo() {
	if (filmAction())
		finishAction();
}

uint8 Scene5030::inventoryPresentation() const {
	// Returns 1 during these three actions, so update() keeps running them while the inventory is
	// open.
	return _action == kActionWakeUpLine3 || _action == kActionPickUpAnimation || _action == kActionPickUpRemark;
}

uint8 Scene5030::inventoryFrame() const {
	return _inventory.handlingFrame();
}

void Scene5030::captureState(DashwickSaveState &state) const {
	state.room = _room;
	state.position[0] = (uint16)_heroPosition.x;
	state.position[1] = (uint16)_heroPosition.y;
	state.cameraX = (uint16)_cameraX;
	state.facing = _heroFacing;
	state.randomSeed = _shackRandom.getSeed();
	// The six flags are stored in this order; restoreState reads them back in the same order.
	const bool flags[6] = {_lidOpen, _unplugged, _cleaned, _coolerMoved, _lidRemarked, _interrogated};
	for (uint i = 0; i < 6; ++i)
		state.scene5030Flags[i] = flags[i];
	state.scene5030Stage = _drainState;
	state.scene5030Outcome = _hatchState;
	for (uint h = 0; h < kHotspots; ++h) {
		state.scene5030TableA[h] = _taken[h];
		state.scene5030TableB[h] = _examined[h];
	}
}

bool Scene5030::restoreState(const DashwickSaveState &state, uint32 now, bool recentre) {
	// A save for another game type or another room is refused before anything changes.
	if (!state.valid() || state.gameType != (uint8)_gameType || state.room != _room)
		return false;
	bool *const flags[6] = {&_lidOpen, &_unplugged, &_cleaned, &_coolerMoved, &_lidRemarked, &_interrogated};
	for (uint i = 0; i < 6; ++i)
		*flags[i] = state.scene5030Flags[i] != 0;
	_drainState = state.scene5030Stage;
	_hatchState = state.scene5030Outcome;
	for (uint h = 0; h < kHotspots; ++h) {
		_taken[h] = state.scene5030TableA[h] != 0;
		_examined[h] = state.scene5030TableB[h] != 0;
	}
	// The flags are restored before loadRoomGraphics because the picture, the animations and the
	// patches are all chosen from them.
	_hatchExitSkippable = state.desert[kDesertPassageUsed] != 0;
	if (!loadRoomGraphics())
		return false;
	_interrogation.stop();
	_video.close();
	_shackRandom.setSeed(state.randomSeed);
	_now = _lastUpdate = now;
	// recentre also sets _startPending, so the next resume() restarts the music and, in room 5031,
	// replays the entry at the door.
	_startPending = recentre;
	_action = _actionAfterSpeech = _actionAfterWalk = _actionAfterHeadTurn = kActionNone;
	_actionStart = _actionFrame = _previousFrame = 0;
	_speech.stop();
	clearSpeech();
	_clickedHotspot = _clickedItem = 0;
	_clickedVerb = kDashwickVerbNone;
	_caption.clear();
	_escaped = false;
	placeHero(Common::Point((int16)state.position[0], (int16)state.position[1]), state.facing);
	setCameraX(recentre ? _heroPosition.x - kViewWidth / 2 : state.cameraX);
	_idleHead.reset(now);
	_idleBody.reset(now);
	_headMovement = DashwickHeadMovement();
	// Facing from the save, frame 0, and head frame -1.
	_actor.setFrame(_heroFacing, 0, -1);
	return true;
}

// --- Clicks and walking -------------------------------------------------------------

void Scene5030::click(Common::Point p, DashwickVerb verb, uint8 item) {
	// Clicks are ignored while busy or outside the view band.
	if (busy() || p.y < kViewTop || p.y >= kViewTop + kViewHeight)
		return;
	_idleBody.interact(_now);
	const uint8 hotspot = hotspotAt(p);
	const Common::Point roomPoint((int16)(p.x + _cameraX), (int16)(p.y - kViewTop));
	debugC(1, kDebugShack, "Dashwick demo: verb %u item %u at %d,%d, hotspot %u", (uint)verb, item, roomPoint.x,
	       roomPoint.y, hotspot);
	_clickedHotspot = hotspot;
	_clickedItem = item;
	_clickedVerb = verb;
	_caption = actionCaption(hotspot, verb, item);
	// The walk map is built for each click; zone data is passed only when there is some.
	const DashwickWalkMap map(kRoomWidth, kRoomHeight, _regionMask, _regionTable, _zoneData.empty() ? nullptr : &_zoneData);

	if (!hotspot) {
		Common::Point target = roomPoint;
		// A click on no hotspot walks to the floor point nearest the click, or does nothing if
		// none is found.
		if (!map.projectToFloor(target))
			return;
		_walkPath.findPath(map, target);
		startWalk(DashwickWalkPath::kNoFacing);
		return;
	}
	const Hotspot &spot = kHotspotTable[hotspot];
	Common::Point target = spot.approach;
	Common::Point lookAt = spot.lookAt;
	bool walk;
	if (!item) {
		const bool look = verb == kDashwickVerbLook;
		walk = look ? spot.walkOnLook : spot.walkOnUse;
		// Looking at objects 5, 7, 9, 15 and 17 walks only until they have been examined; using
		// the open hatch never walks.
		if (look && (hotspot == 5 || hotspot == 7 || hotspot == 9 || hotspot == 15 || hotspot == 17))
			walk = !_examined[hotspot];
		if (hotspot == 6 && _hatchState == 3 && verb == kDashwickVerbUse)
			walk = false;
	} else {
		// Only item 1 on hotspot 4, item 2 on hotspot 6 and item 6 on hotspot 8 walk; with the
		// cooler moved, item 6 goes to a different point.
		walk = (item == 1 && hotspot == 4) || (item == 2 && hotspot == 6) || (item == 6 && hotspot == 8);
		if (item == 6 && hotspot == 8 && _coolerMoved)
			target = Common::Point(1054, 448);
	}
	if (hotspot == 8 && _coolerMoved)
		lookAt = Common::Point(1128, 406);
	if (walk) {
		_walkPath.findPath(map, target);
		startWalk(spot.facing);
	} else {
		// Without a walk the target is the hero's own place, and he only turns towards the
		// hotspot's look point.
		_walkPath.setTarget(_heroPosition);
		startWalk(dashwickFacingTo(_heroPosition, lookAt));
	}
}

void Scene5030::startWalk(uint8 facing) {
	// One scale for the start and one for each path point, each the perspective height there over
	// kFullHeight.
	Common::Array<float> scales;
	scales.push_back(DashwickActor::perspectiveHeight(_heroPosition) / kFullHeight);
	for (const Common::Point &point : _walkPath.points())
		scales.push_back(DashwickActor::perspectiveHeight(point) / kFullHeight);
	_walkPath.start(_heroFacing, facing, scales, false, true);
	// A path with no steps arrives at once, so the click is still acted on.
	if (_walkPath.steps().empty())
		arrive();
}

void Scene5030::arrive() {
	// A scripted walk goes on to its queued action and ignores any click.
	if (_action == kActionScriptedWalk) {
		startAction(_actionAfterWalk);
		return;
	}
	const uint8 hotspot = _clickedHotspot, item = _clickedItem;
	const DashwickVerb verb = _clickedVerb;
	// The click is cleared before it is acted on; for use, the verb is put back only while
	// useHotspot runs.
	_clickedHotspot = _clickedItem = 0;
	_clickedVerb = kDashwickVerbNone;
	_caption.clear();
	if (!hotspot)
		return;
	if (item)
		useItem(item, hotspot);
	else if (verb == kDashwickVerbLook)
		examine(hotspot, false);
	else {
		_clickedVerb = verb;
		useHotspot(hotspot);
		_clickedVerb = kDashwickVerbNone;
	}
}

void Scene5030::playWalkFootstep() {
	// The surface column is region table entries 1280 to 1535. Only surfaces 1 to 7 make a sound.
	const uint32 index = (uint32)_heroPosition.y * kRoomWidth + (uint32)_heroPosition.x;
	if (_heroPosition.x < 0 || _heroPosition.y < 0 || index >= _regionMask.size() || _regionTable.size() < 1536)
		return;
	const uint8 surface = _regionTable[1280 + _regionMask[index]];
	if (surface < 1 || surface > 7)
		return;
	// Volume follows the hero's height: 455 gives 100 and 227.5 gives 50. The sound is panned by
	// the hero's x.
	const int volume = CLIP<int>((int)(heroHeight() * 100 / kFullHeight), 0, 100);
	_audio.playFootstep(surface, (uint8)_shackRandom.getRandomBit(), (uint8)volume, _heroPosition.x);
}

void Scene5030::walkHero(uint32 delta, int pan) {
	uint footfalls = 0;
	while (delta > 0 && walking()) {
		// Each slice ends at the next step boundary, so an advance crosses at most one step. The
		// MIN keeps due at 1 or more, so the loop always moves on.
		const uint32 due = DashwickWalkPath::kStepTime - MIN<uint32>(_walkPath.tickTime(), DashwickWalkPath::kStepTime - 1);
		const uint32 slice = MIN<uint32>(delta, due);
		delta -= slice;
		const Common::Point before = _heroPosition;
		byte facing = _heroFacing;
		footfalls += _walkPath.advance(slice, _heroPosition, facing);
		_heroFacing = facing;
		// The camera follows the walk only when the player is not panning and the hero moved.
		if (pan == 0 && _heroPosition != before)
			setCameraX(DashwickCamera::followWalk(Common::Point((int16)_cameraX, 0), before, _heroPosition,
			                                      (int)heroHeight(), _fastScrolling)
			               .x);
	}
	// Footsteps are played once the whole delta is used up, one for each footfall counted.
	for (uint i = 0; i < footfalls; ++i)
		playWalkFootstep();
	if (!walking()) {
		debugC(1, kDebugShack, "Dashwick demo: arrived at %d,%d", _heroPosition.x, _heroPosition.y);
		arrive();
	}
}

// --- Speech -------------------------------------------------------------------------

void Scene5030::clearSpeech() {
	_speechRow = _speechEndRow = _speechVoice = 0;
	_speechPose = 0;
	_inventorySpeech = false;
	_pendingReply = DashwickInventory::Reply();
}

void Scene5030::say(uint16 row) {
	_speech.stop();
	clearSpeech();
	// Rows outside the stage table are ignored.
	if (row < kFirstStageRow || row - kFirstStageRow >= (int)_rowVoices.size())
		return;
	_speechRow = row;
	// A row with no cue has end 0, so MAX makes it a one-row line.
	_speechEndRow = MAX<uint16>(row, rowEnd(row));
	showSpeechRow();
}

void Scene5030::sayCue(uint16 text, uint8 variant) {
	const SceneSpeechCue cue = _texts.stageCue(text, variant);
	// A cue with no text record says nothing.
	if (cue.textRecord)
		say(cue.textRecord);
}

void Scene5030::waitForSpeech(uint16 text, uint8 variant, Action next) {
	startAction(kActionWaitForSpeech);
	_actionAfterSpeech = next;
	sayCue(text, variant);
}

void Scene5030::showSpeechRow() {
	// Inventory replies count their own voice up row by row; stage rows take theirs from the
	// table.
	const uint16 voice = _inventorySpeech ? _speechVoice : rowVoice(_speechRow);
	const Common::U32String text(_texts.largeTextRecord(_speechRow), DashwickStrings::codePage(_strings.language()));
	_speech.start(text, voice, _inventorySpeech, _now, 11, 1000);
	_idleHead.reset(_now);
	_idleBody.reset(_now);
	debugC(1, kDebugShack, "Dashwick demo: dialogue row %u, voice %u, ends at row %u", _speechRow, voice, _speechEndRow);
}

// Also called from update() once a row's voice and time are over. It moves to the next row of the
// line, then to the pending reply, and otherwise ends the speech.
void Scene5030::skipSpeech() {
	if (_action == kActionInterrogation) {
		_interrogation.skipSpeech();
		return;
	}
	if (!_speechRow)
		return;
	_speech.stop();
	if (_speechRow < _speechEndRow) {
		++_speechRow;
		if (_inventorySpeech && _speechVoice)
			++_speechVoice;
		showSpeechRow();
		return;
	}
	if (_pendingReply.text) {
		const DashwickInventory::Reply next = _pendingReply;
		sayInventory(next);
	} else {
		clearSpeech();
	}
}

void Scene5030::sayInventory(const DashwickInventory::Reply &given) {
	const DashwickInventory::Reply reply =
	    given.action == 1 || given.action == 5 ? _inventory.randomReply(_shackRandom, false) : given;
	_speech.stop();
	clearSpeech();
	uint16 first = 0, voice = 0;
	uint8 count = 0;
	if (!_texts.getStaticSpeechCue(reply.text, reply.line, first, count, voice) || first == 0)
		return;
	// A count of 0 is one row: first 40, count 3 and voice 900 give rows 40 to 42 with voices 900
	// to 902. Rows must fit the static table.
	const uint32 rows = MAX<uint32>(count, 1);
	if (first + rows > staticRowCount() || voice + rows > kLastVoice)
		return;
	_inventorySpeech = true;
	_speechRow = first;
	_speechEndRow = (uint16)(first + rows - 1);
	_speechVoice = voice;
	_speechPose = _inventory.speechPose(reply.text, reply.line);
	_pendingReply = _inventory.nextReply(reply);
	showSpeechRow();
}

// --- The frame ----------------------------------------------------------------------

void Scene5030::update(uint32 now, int pan, bool inventoryOpen) {
	_now = now;
	// The idle clocks restart while the inventory is open, on the frame after it closes, and
	// during handling.
	if (inventoryOpen || _inventoryWasOpen || _inventory.handling()) {
		_idleHead.reset(now);
		_idleBody.reset(now);
	}
	_inventoryWasOpen = inventoryOpen;
	const uint32 delta = now - _lastUpdate;
	_lastUpdate = now;
	_audio.updateBackgroundMusic(now, _shackRandom, 17, 3, 100, 30000);

	if (_speechRow && !_audio.speechPlaying() && now >= _speech.endTime())
		skipSpeech();
	if (_inventory.handling()) {
		const DashwickInventory::Reply reply = _inventory.updateHandling(now, _audio, speaking());
		if (reply.text)
			sayInventory(reply);
		// Adding delta to _actionStart keeps an action's elapsed time frozen while it cannot run.
		_actionStart += delta;
		return;
	}
	if (inventoryOpen && !inventoryPresentation()) {
		_actionStart += delta;
		_headMovement.pause(delta);
		return;
	}
	updateAction();

	// A non-idle body pose that meets walking is told of the interaction; if it still drives the
	// actor, the rest of this frame is skipped.
	if (_idleBody.state() != DashwickIdleBody::kIdle && walking() && !speaking()) {
		_idleBody.interact(now);
		_idleHead.reset(now);
		byte facing = _heroFacing;
		const bool drives = _idleBody.update(now, true, false, facing, _actor, _shackRandom);
		_heroFacing = facing;
		if (drives)
			return;
	}
	const uint32 step = MIN<uint32>(delta, kMaxStep);
	// The hero walks only with no action or during a scripted walk.
	if ((_action == kActionNone || _action == kActionScriptedWalk) && walking())
		walkHero(step, pan);
	checkDrainStart();
	updateIdle();
	updateCamera(step, pan);
}

void Scene5030::updateIdle() {
	const bool busyHero = walking() || speaking() || _action != kActionNone;
	const bool glance = _idleHead.position() == kDashwickHeadCentre && _idleHead.target() == kDashwickHeadCentre;
	byte facing = _heroFacing;
	bool drives;
	if (busyHero) {
		_idleHead.update(_now, false, _shackRandom, false);
		drives = _idleBody.update(_now, false, glance, facing, _actor, _shackRandom);
	} else {
		_idleHead.update(_now, _idleBody.state() == DashwickIdleBody::kIdle, _shackRandom, false);
		drives = _idleBody.update(_now, true, glance, facing, _actor, _shackRandom);
	}
	_heroFacing = facing;
	// The head frame comes first from a head movement, then from the idle head when the hero is
	// free, then from the mouth while he stands speaking, and otherwise stays -1.
	int head = -1;
	if (_headMovement.state() != DashwickHeadMovement::kIdle)
		head = _headMovement.frame();
	else if (!busyHero)
		head = _idleHead.frame();
	else if (!walking() && _speechRow)
		head = (int)speechFrame();
	_headFrame = head;
	// When the idle body drives the actor, the frame is left to it.
	if (!drives)
		_actor.setFrame(_heroFacing, walking() ? _walkPath.frame() : 0, head);
}

void Scene5030::updateCamera(uint32 delta, int pan) {
	if (pan != 0) {
		// Panning moves by a quarter of the elapsed time, or half with fast scrolling, and at
		// least 1 pixel: 40 ms gives 10 pixels per unit of pan.
		const uint32 step = MAX<uint32>(delta / (_fastScrolling ? 2 : 4), 1);
		setCameraX(_cameraX + pan * (int)step);
		return;
	}
	// Idle following runs only with slow scrolling while the hero stands with no action other than
	// waiting for speech.
	if (_fastScrolling || walking() || (_action != kActionNone && _action != kActionWaitForSpeech)) {
		_camera.resetIdle();
		return;
	}
	setCameraX(_camera.followIdle(Common::Point((int16)_cameraX, 0), _heroPosition, (int)heroHeight(), delta).x);
}

// --- Drawing ------------------------------------------------------------------------

void Scene5030::draw() {
	if (_screen.w != kViewWidth)
		return;
	_screen.clear(0);
	if (_action == kActionInterrogation) {
		_interrogation.draw(_screen);
		return;
	}
	if (filmAction()) {
		if (_video.loaded())
			_video.draw(_screen, Common::Rect(0, kViewTop, kViewWidth, kViewTop + kViewHeight));
		return;
	}
	if (_background.w != kRoomWidth || _background.h != kRoomHeight)
		return;
	_screen.copyRectToSurface(_background, 0, kViewTop,
	                          Common::Rect(_cameraX, 0, _cameraX + kViewWidth, kViewHeight));
	const int f = (int)_actionFrame;
	// The lid opens over action frames 17 to 21 and closes over 15 down to 11: frame 19 of opening
	// shows lid frame 2.
	if (!_coolerMoved && _action != kActionMoveCooler) {
		int lid = _lidOpen ? 4 : 0;
		if (_action == kActionOpenLid)
			lid = CLIP<int>(f - 17, 0, 4);
		else if (_action == kActionCloseLid)
			lid = CLIP<int>(15 - f, 0, 4);
		_lidAnimation.draw(_screen, (uint)lid, _cameraX, kViewTop);
	}
	// The hatch is drawn from state 2 on, except while the hero enters it.
	if (_hatchState >= 2 && _action != kActionEnterHatch)
		_hatchAnimation.draw(_screen, _hatchState == 3 ? 1 : 0, _cameraX, kViewTop);
	drawHeroLayer();
	// The fade goes on last, over the hero too.
	if (_action == kActionFade)
		fadeView(_now - _actionStart);
}

/** The frame of a stir of the helmet at step h. */
static int stirFrame(int h) {
	// Steps up to 53 give h - 1; steps 54 to 102 loop frames 46 to 52; from 103 it runs on as h -
	// 50, so step 60 gives 52 and step 103 gives 53.
	if (h < 54)
		return MAX(h - 1, 0);
	if (h < 103)
		return 46 + (h - 54) % 7;
	return h - 50;
}

void Scene5030::drawHeroLayer() {
	const int f = (int)_actionFrame;
	// g is one frame behind f and never below 0.
	const int g = MAX(f - 1, 0);
	const DashwickAnimation *animation = &_actionAnimation;
	int frame;
	switch (_action) {
	case kActionGetUp:
		animation = &_getUpAnimation;
		frame = g;
		break;
	case kActionOpenLid:
		animation = &_lidHandAnimation;
		frame = f;
		break;
	case kActionCloseLid:
		animation = &_lidHandAnimation;
		frame = 32 - f;
		break;
	case kActionUnplugCooler:
		animation = &_unplugAnimation;
		// Unplugging plays frames 0 to 35, jumps to 47 to 57 for action frames 37 to 47, then runs
		// back from 35 at action frame 48.
		frame = f < 37 ? g : f < 48 ? f + 10 : 83 - f;
		break;
	case kActionCleaning:
		animation = &_cleaningAnimation;
		frame = g;
		break;
	case kActionTryMoveCooler:
		frame = f <= 24 ? f : f < 50 ? 25 : 74 - f;
		break;
	case kActionMoveCooler:
		frame = f;
		break;
	case kActionDrainCooler: {
		frame = f < 48 ? g : 82 - f;
		const uint32 elapsed = _now - _actionStart;
		// Held at frame 45, the draining animation starts after 2700 ms and steps every 80 ms up
		// to its frame 96.
		if (f == 45 && elapsed >= 2700)
			_drainingAnimation.draw(_screen, MIN<uint32>((elapsed - 2700) / 80, 96), _cameraX, kViewTop);
		break;
	}
	case kActionOpenHatch:
		frame = f < 44 ? g : 56 - f;
		break;
	case kActionEnterHatch:
	case kActionLeaveThroughHatch:
		frame = MAX(f, 1);
		break;
	case kActionBeforeInterrogation:
	case kActionEnterShack:
		frame = g;
		break;
	case kActionAfterInterrogation:
		frame = 18 - g;
		break;
	case kActionStirHelmet:
		frame = stirFrame(f);
		break;
	case kActionStirHelmetAgain:
		frame = stirFrame(f + 29);
		break;
	default:
		_actor.draw(_screen, _heroPosition, _cameraX, kViewTop, _regionMask, _regionTable, _cleaned, _antialias);
		return;
	}
	// A negative frame, such as closing the lid past frame 32, draws nothing.
	if (frame >= 0)
		animation->draw(_screen, (uint)frame, _cameraX, kViewTop);
}

void Scene5030::fadeView(uint32 t) {
	uint32 level;
	// Level falls from 500 to 0 over the first 500 ms, stays black to 2500 ms, then rises back; at
	// 500 the view is left untouched.
	if (t < 500)
		level = 500 - t;
	else if (t < 2500)
		level = 0;
	else
		level = MIN<uint32>(t - 2500, 500);
	if (level >= 500)
		return;
	for (int y = kViewTop; y < kViewTop + kViewHeight; ++y) {
		uint16 *row = (uint16 *)_screen.getBasePtr(0, y);
		for (int x = 0; x < kViewWidth; ++x) {
			const uint32 c = row[x];
			// Each channel is scaled by level / 500: red 31 at level 250 becomes 15.
			const uint32 r = ((c >> 11) & 31) * level / 500, g = ((c >> 5) & 63) * level / 500, b = (c & 31) * level / 500;
			row[x] = (uint16)(r << 11 | g << 5 | b);
		}
	}
}

} // namespace Dashwick
} // namespace Velmora
