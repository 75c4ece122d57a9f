// Saved games: one flat payload of the story state, and what a load does to
// the running game.

#include "savegame.h"

#include "backend/system.h"
#include "common/debug.h"
#include "common/memstream.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include "gfx/palette_data.h"
#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Writes n zero bytes when saving and reads and drops n bytes when loading, so the payload's
// unused gaps keep their positions.
void skip(Common::Serializer &s, int n) {
	uint8 zero = 0;
	for (int i = 0; i < n; i++)
		s.syncAsByte(zero);
}

// On save a flag is stored as 1 or 0. On load any nonzero byte reads as true.
void syncFlag(Common::Serializer &s, bool &flag) {
	uint8 v = flag ? 1 : 0;
	s.syncAsByte(v);
	flag = v != 0;
}

void syncBytes(Common::Serializer &s, uint8 *bytes, int n) {
	for (int i = 0; i < n; i++)
		s.syncAsByte(bytes[i]);
}

// Field order and widths here fix each walk entry's place in the payload. The two leading bytes
// are skipped in both directions.
void syncWalkData(Common::Serializer &s, WalkData &w) {
	skip(s, 2);
	s.syncAsSint16LE(w.x);
	s.syncAsSint16LE(w.y);
	s.syncAsByte(w.facing);
	s.syncAsByte(w.frame);
	s.syncAsByte(w.clipStart);
	s.syncAsUint16LE(w.clipWidth);
	s.syncAsUint16LE(w.scaledHeight);
	s.syncAsByte(w.marginOnLeft);
	s.syncAsUint16LE(w.dxPos);
	s.syncAsByte(w.marginOnTop);
	s.syncAsUint16LE(w.dyPos);
	s.syncAsByte(w.scale);
}

} // namespace

// One function serves both reading and writing. A field added, moved or resized here therefore
// shifts every later byte and breaks existing saves. readSaveData parses exactly kSavePayloadSize
// bytes, so the fields and skipped gaps must add up to that size.
void syncSaveData(Common::Serializer &s, SaveData &d) {
	for (WalkData &w : d.walkData)
		syncWalkData(s, w);
	skip(s, 20);
	s.syncAsByte(d.walkDataCurrentIndex);
	s.syncAsByte(d.walkDataLastIndex);
	s.syncAsByte(d.walkFrame);
	s.syncAsByte(d.walkFacing);
	skip(s, 23);
	s.syncAsByte(d.action.verb);
	s.syncAsByte(d.action.object1);
	s.syncAsByte(d.action.object1Kind);
	s.syncAsByte(d.action.preposition);
	s.syncAsByte(d.action.object2);
	s.syncAsByte(d.action.object2Kind);
	skip(s, 10);
	s.syncAsSint16LE(d.currentPart);
	s.syncAsByte(d.mazeNode);
	syncFlag(s, d.part7Flag);
	skip(s, 6);
	s.syncAsByte(d.action.actionCode);
	s.syncAsByte(d.action.walkMode);
	skip(s, 2);
	s.syncAsSint16LE(d.mouseX);
	s.syncAsSint16LE(d.mouseY);
	GameStateData &g = d.gameState;
	s.syncAsByte(g.enableLight);
	s.syncAsByte(g.currentShade);
	for (int16 &c : g.counter)
		s.syncAsSint16LE(c);
	syncFlag(s, g.walkInProgress);
	syncFlag(s, g.dialogueTextRunning);
	syncFlag(s, g.idleAnimationRunning);
	syncFlag(s, g.roomAnimFlag);
	s.syncAsByte(g.roomAnimState);
	s.syncAsByte(g.roomAnimCounter);
	s.syncAsByte(g.currentDialogue);
	skip(s, 1);
	syncBytes(s, g.dialogueData, kDialogueDataSize);
	s.syncAsByte(g.dialogueLevel);
	s.syncAsByte(g.dialogueChoiceOffset);
	skip(s, 2);
	s.syncAsByte(g.meanwhileCounter);
	syncFlag(s, g.reserved);
	s.syncAsByte(g.sfxEnabled);
	s.syncAsByte(g.talkSpeed);
	s.syncAsByte(g.talkMode);
	skip(s, 3);
	s.syncAsByte(g.musicCue);
	s.syncAsByte(g.musicSegment);
	syncBytes(s, d.objectStates, 112);
	syncBytes(s, d.inventory.bytes, 74);
}

// Checks only the values the engine uses as indices or codes. Object states, counters and dialogue
// bytes pass unchecked.
bool isValidSaveData(const SaveData &d) {
	// After a walk the current index is one past the last drawn entry.
	if (d.walkDataLastIndex > kMaxWalkIndex || d.walkDataCurrentIndex > kMaxWalkIndex + 1)
		return false;
	if (d.action.verb > 8 || d.action.preposition > 2 || d.action.object1Kind > 2 || d.action.object2Kind > 2)
		return false;
	// Code 0 is the hero's room, where a new game begins.
	if (d.currentPart < 0 || d.currentPart > 999)
		return false;
	const InventoryInfo &inv = d.inventory;
	if (inv.count() > kInventoryObjectCount || inv.firstVisible() > kInventoryObjectCount + 6)
		return false;
	// Inventory slots are 1-based: slots 1 to count must each name an object from 1 to
	// kInventoryObjectCount.
	for (int s = 1; s <= inv.count(); s++)
		if (inv.slot(s) < 1 || inv.slot(s) > kInventoryObjectCount)
			return false;
	return true;
}

// The whole payload is read into a local buffer first, so a short stream fails before anything is
// parsed. data is zeroed and then filled. On a false return it may hold a partly read or
// out-of-range state.
bool readSaveData(Common::SeekableReadStream &in, SaveData &data) {
	byte payload[kSavePayloadSize];
	if (in.read(payload, kSavePayloadSize) != kSavePayloadSize)
		return false;
	Common::MemoryReadStream stream(payload, kSavePayloadSize);
	Common::Serializer s(&stream, nullptr);
	memset(&data, 0, sizeof(data));
	syncSaveData(s, data);
	return !stream.err() && isValidSaveData(data);
}

bool writeSaveData(Common::WriteStream &out, SaveData &data) {
	Common::Serializer s(nullptr, &out);
	syncSaveData(s, data);
	return !out.err();
}

// captureSaveData and applySaveData copy the same fields in opposite directions. A new saved field
// needs adding to both and to syncSaveData.
void TovikEngine::captureSaveData(SaveData &d) const {
	memcpy(d.walkData, _walkData, sizeof(d.walkData));
	d.walkDataCurrentIndex = _walkDataCurrentIndex;
	d.walkDataLastIndex = _walkDataLastIndex;
	d.walkFrame = _walkFrame;
	d.walkFacing = _walkFacing;
	d.action = _currentAction;
	d.currentPart = _currentPart;
	d.mazeNode = _mazeNode;
	d.part7Flag = _part7Flag;
	d.mouseX = _input.mouseX;
	d.mouseY = _input.mouseY;
	d.gameState = _gameState;
	memcpy(d.objectStates, _objectStates, sizeof(d.objectStates));
	d.inventory = _inventoryInfo;
}

void TovikEngine::applySaveData(const SaveData &d) {
	memcpy(_walkData, d.walkData, sizeof(_walkData));
	_walkDataCurrentIndex = d.walkDataCurrentIndex;
	_walkDataLastIndex = d.walkDataLastIndex;
	_walkFrame = d.walkFrame;
	_walkFacing = d.walkFacing;
	// Action fields are copied one by one, so only these eight members of _currentAction are taken
	// from the save.
	_currentAction.verb = d.action.verb;
	_currentAction.object1 = d.action.object1;
	_currentAction.object1Kind = d.action.object1Kind;
	_currentAction.preposition = d.action.preposition;
	_currentAction.object2 = d.action.object2;
	_currentAction.object2Kind = d.action.object2Kind;
	_currentAction.actionCode = d.action.actionCode;
	_currentAction.walkMode = d.action.walkMode;
	_currentPart = d.currentPart;
	_mazeNode = d.mazeNode;
	_part7Flag = d.part7Flag;
	_input.mouseX = d.mouseX;
	_input.mouseY = d.mouseY;
	_gameState = d.gameState;
	memcpy(_objectStates, d.objectStates, sizeof(_objectStates));
	_inventoryInfo = d.inventory;
}

// On save, it snapshots the live state and writes it. On load, the payload is parsed and validated
// before the engine is touched, so a damaged save leaves the running game as it was. After
// applying the data it fades out and sets _loadPending for restoreRoomAfterLoad. It then picks the
// hero palette, refreshes object state and restarts the saved music cue.
Common::Error TovikEngine::syncGame(Common::Serializer &s) {
	SaveData data;
	if (s.isSaving()) {
		captureSaveData(data);
		syncSaveData(s, data);
		return Common::kNoError;
	}
	Common::SeekableReadStream *in = s.getReadStream();
	if (!in || !readSaveData(*in, data))
		return Common::Error(Common::kReadingFailed, "damaged saved game");
	applySaveData(data);

	_musicSuspended = true;
	syncSoundSettings();
	fadeOut(768);
	_loadPending = true;
	// Part 760 uses the second hero palette; every other part uses the first.
	memcpy(_tovikColors, _currentPart == 760 ? PAL_TOVIK_2 : PAL_TOVIK_1, sizeof(_tovikColors));
	partMainUpdateObjectState(255);
	playMusic(_gameState.musicCue, true);
	_musicSuspended = false;
	g_system->warpMouse(_input.mouseX, _input.mouseY);
	if (_currentPart < 900)
		showCursor();
	return Common::kNoError;
}

Common::Error TovikEngine::saveGameStream(Common::WriteStream *stream, bool) {
	Common::Serializer s(nullptr, stream);
	return syncGame(s);
}

Common::Error TovikEngine::loadGameStream(Common::SeekableReadStream *stream) {
	Common::Serializer s(stream, nullptr);
	return syncGame(s);
}

bool TovikEngine::canSaveGameStateCurrently(Common::U32String *) {
	return _canSaveGame;
}

// Loading is allowed wherever saving is, and also where only _canLoadGame is set.
bool TovikEngine::canLoadGameStateCurrently(Common::U32String *) {
	return _canSaveGame || _canLoadGame;
}

// Finishes a load on the room's next redraw, and returns false without drawing when no load is
// pending. It repaints the room and can put the hero back at the saved walk entry. It redraws the
// panels only when no dialogue was open; an open dialogue is passed to takeResumeDialogue through
// _resumeDialogueId.
bool TovikEngine::restoreRoomAfterLoad(bool moveHero, bool fadeInAfter) {
	// Cleared first, so a call with no pending load reports no saved walk.
	_savedWalkInProgress = false;
	if (!_loadPending)
		return false;
	_savedWalkInProgress = _gameState.walkInProgress;
	copyLayerToScreen(_roomLayerSurface);
	if (moveHero) {
		const bool walking = _gameState.walkInProgress;
		// When no walk was running, the current index sits one past the last drawn entry. The hero
		// is drawn from the entry before it, and then the index is restored: last index 5 draws
		// entry 4 and leaves current at 5.
		if (!walking)
			_walkDataCurrentIndex = _walkDataLastIndex > 0 ? _walkDataLastIndex - 1 : 0;
		// Clamped because validation lets the current index reach kMaxWalkIndex + 1.
		const WalkData &step = _walkData[MIN<int>(_walkDataCurrentIndex, kMaxWalkIndex)];
		moveTovik(step.facing, step.frame);
		if (!walking)
			_walkDataCurrentIndex = _walkDataLastIndex;
	}
	fillScreenRows(144, 56, 0);
	if (_gameState.currentDialogue == 0) {
		setInventoryPanelColors();
		setVerbPanelColors();
		drawVerbsPanel();
		redrawVerb(_currentAction.verb, true);
		drawInventory(_inventoryInfo.firstVisible(), 0);
	}
	if (!_gameState.dialogueTextRunning)
		showCursor();
	_resumeDialogueId = _gameState.currentDialogue;
	_loadPending = false;
	if (fadeInAfter)
		fadeIn(768);
	return true;
}

// Lets the dialogue code claim the dialogue that was open when the game was saved, exactly once.
// Only the id stored by restoreRoomAfterLoad matches. It is then cleared, so a second call with
// the same id returns false. An id of 0 means no dialogue.
bool TovikEngine::takeResumeDialogue(uint8 dialogueId) {
	if (_resumeDialogueId == 0 || _resumeDialogueId != dialogueId)
		return false;
	_resumeDialogueId = 0;
	_dialogueResumed = true;
	return true;
}

// The cursor returns unless dialogue text is still running.
void TovikEngine::finishResumedDialogue() {
	if (!_gameState.dialogueTextRunning)
		showCursor();
	clearAction(true);
}

} // namespace Tovik
