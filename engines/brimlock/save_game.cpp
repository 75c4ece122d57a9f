// The saved game: one routine walks the whole game state in a fixed order,
// writing it when saving and reading it back when loading. Cached resources
// are saved by name and loaded again through the resource cache.

#include "brimlock.h"

#include "backend/system.h"
#include "common/serializer.h"
#include "graphics/thumbnail.h"
#include "common/stream.h"
#include "gfx/screen.h"
#include "resources/animation_resource.h"
#include "resources/basic_resources.h"
#include "resources/resource_manager.h"
#include "sound/audio_slots.h"
#include "sound/sound_resources.h"
#include "sound/talkie.h"

namespace Brimlock {

namespace {

// loadGameStream refuses any saved game whose version differs from this one.
const uint32 kSaveVersion = 2;
// Music types are fixed here rather than taken from the saved type, because the kind of music is
// decided from the pak name on load.
const int16 kDigitalMusicType = 12;
const int16 kMidiMusicType = 13;

/** The order the text colour pairs are saved in. */
const int kSavedTextColorOrder[kTextDisplayColorCount] = {2, 4, 5, 1, 0, 3};

} // namespace

// When loading, this turns false once the game is refused or the stream is exhausted. Records
// after that point are still read, keeping the stream in step, but nothing is loaded from them,
// and loadGameStream then reports failure.
bool BrimlockEngine::canLoadSavedRecords(Common::Serializer &s) const {
	if (s.isSaving())
		return true;
	const Common::SeekableReadStream *stream = s.getReadStream();
	return !_saveStreamRefused && !stream->eos() && !stream->err();
}

// A length byte, then that many bytes. Strings longer than 255 are saved cut to 255. On load, the
// string takes only the bytes actually read, so a stream that ends early gives a shorter string
// instead of stale buffer contents.
void BrimlockEngine::syncString(Common::Serializer &s, Common::String &str) {
	byte buffer[255];
	uint8 length = (uint8)MIN<uint>(str.size(), sizeof(buffer));
	s.syncAsByte(length);
	if (s.isSaving()) {
		memcpy(buffer, str.c_str(), length);
		s.syncBytes(buffer, length);
		return;
	}
	const uint32 before = s.bytesSynced();
	s.syncBytes(buffer, length);
	str = Common::String((const char *)buffer, s.bytesSynced() - before);
}

// Saves the pak name, pak slot and type of a cache slot, never the slot number, because the slot
// numbers after a reload can differ. On load, the caller receives the name so it can load the
// resource again.
BrimlockEngine::SavedResource BrimlockEngine::syncResourceReference(Common::Serializer &s, int16 cacheSlot) {
	SavedResource ref;
	if (s.isSaving()) {
		ref.pakName = _resourceManager->getPakName(cacheSlot);
		ref.pakSlot = _resourceManager->getPakSlot(cacheSlot);
		ref.type = _resourceManager->getType(cacheSlot);
	}
	syncString(s, ref.pakName);
	s.syncAsSint16LE(ref.pakSlot);
	s.syncAsSint16LE(ref.type);
	if (s.isLoading() && ref.type < 0 && !_saveStreamRefused) {
		// No resource has a negative type; the cache would take such an entry for a free one.
		warning("BrimlockEngine::loadGameStream() %s slot %d has type %d", ref.pakName.c_str(), ref.pakSlot, ref.type);
		_saveStreamRefused = true;
	}
	return ref;
}

// Stands in for records of a missing subsystem. It writes `count` free markers, and on load
// anything other than the free marker refuses the game, because nothing could restore it.
void BrimlockEngine::syncEmptyRecords(Common::Serializer &s, int count, int bytes, int32 freeValue) {
	for (int i = 0; i < count; i++) {
		int32 value = freeValue;
		if (bytes == 1)
			s.syncAsByte(value);
		else
			s.syncAsSint16LE(value);
		if (value != freeValue && !_saveStreamRefused) {
			warning("BrimlockEngine::loadGameStream() the saved game holds a record this engine cannot restore");
			_saveStreamRefused = true;
		}
	}
}

// Writes `value` `count` times; on load the values are read and thrown away.
void BrimlockEngine::syncUnkeptValues(Common::Serializer &s, int count, int16 value) {
	for (int i = 0; i < count; i++) {
		int16 v = value;
		s.syncAsSint16LE(v);
	}
}

void BrimlockEngine::syncScriptProgram(Common::Serializer &s, int16 index) {
	ScriptProgram &program = _scriptPrograms[index];
	int16 slot = program.resourceCacheSlot;
	s.syncAsSint16LE(slot);
	// The program is emptied before reading, so a failed load leaves it empty rather than pointing
	// at the previous game's code.
	if (s.isLoading()) {
		clearScriptProgram(index);
		program.scriptResource = nullptr;
		program.lastScriptIndex = -1;
		for (Script &script : program.scripts)
			script = Script();
	}
	if (slot == -1)
		return;
	const SavedResource ref = syncResourceReference(s, slot);
	if (s.isLoading()) {
		if (!canLoadSavedRecords(s))
			return;
		program.resourceCacheSlot = _resourceManager->load<ScriptResource>(ref.pakName, ref.pakSlot, ref.type);
		program.scriptResource = _resourceManager->get<ScriptResource>(program.resourceCacheSlot);
		// The script count must fit the fixed script array. lastScriptIndex then bounds the
		// offsets syncScript may accept.
		const uint count = program.scriptResource->getCount();
		if (count > (uint)kScriptsPerProgram) {
			warning("BrimlockEngine::loadGameStream() %s slot %d has %u scripts", ref.pakName.c_str(), ref.pakSlot, count);
			_saveStreamRefused = true;
			return;
		}
		program.lastScriptIndex = (int16)count - 1;
	}
	// Every script record is synced, including those beyond lastScriptIndex. Stopped ones take a
	// single byte.
	for (int i = 0; i < kScriptsPerProgram; i++)
		syncScript(s, program, i);
}

void BrimlockEngine::syncScript(Common::Serializer &s, ScriptProgram &program, int index) {
	Script &script = program.scripts[index];
	s.syncAsByte(script.status);
	if (script.status == kScriptStopped)
		return;
	// The instruction pointer is stored relative to the script's start, so it stays valid when the
	// code is loaded again.
	int32 offset = (int32)(script.ip - script.codeStart);
	s.syncAsSint32LE(offset);
	s.syncAsSint16LE(script.soundIndex);
	s.syncAsSint16LE(script.zoneIndex);
	bool zoneFlag = script.zoneEnterLeaveFlag != 0;
	s.syncAsByte(zoneFlag);
	script.zoneEnterLeaveFlag = zoneFlag ? 1 : 0;
	s.syncAsSint16LE(script.screenTextIndex);
	s.syncAsSint32LE(script.sleepCounter);
	s.syncAsSint16LE(script.syncScriptNumber);
	s.syncAsSint16LE(script.actorIndex);
	s.syncAsSint16LE(script.waitActorIndex);
	s.syncAsSint16LE(script.altAnimationIndex);
	s.syncAsSint16LE(script.waitFrameIndex);
	// Two unused bytes keep the record layout fixed.
	s.skip(2);
	if (s.isSaving())
		return;
	// A running script must point into its own program's code.
	const ScriptResource *code = program.scriptResource;
	const uint32 start = index <= program.lastScriptIndex ? code->_scriptOffsets[index] : 0;
	// The offset must land inside the code, with the end itself allowed. Example: a script
	// starting at 100 in 110 bytes of code accepts offsets 0..10; an offset of 20 refuses the game
	// and clears the script.
	if (index > program.lastScriptIndex || offset < 0 || start + (uint32)offset > code->_code.size()) {
		if (!_saveStreamRefused)
			warning("BrimlockEngine::loadGameStream() script %d has no code at offset %d", index, offset);
		_saveStreamRefused = true;
		script = Script();
		return;
	}
	script.code = code;
	script.codeStart = start;
	script.ip = start + (uint32)offset;
}

void BrimlockEngine::syncMusicSlots(Common::Serializer &s) {
	// With no music system, every slot is written as empty, and a saved game with music is
	// refused.
	if (!_musicSlots) {
		syncEmptyRecords(s, kMusicSlotCount, 2, -1);
		return;
	}
	for (int i = 0; i < kMusicSlotCount; i++) {
		MusicSlot &slot = _musicSlots->slot(i);
		int16 cacheSlot = slot.cacheSlot;
		s.syncAsSint16LE(cacheSlot);
		if (cacheSlot == -1)
			continue;
		const SavedResource ref = syncResourceReference(s, cacheSlot);
		MusicSlot saved = MusicSlot();
		// While loading, the fields go into a scratch record, so the live slot changes only after
		// its resource has been loaded again.
		MusicSlot &fields = s.isSaving() ? slot : saved;
		bool volumeSet = fields.volumeSet;
		s.syncAsByte(volumeSet);
		s.syncAsUint16LE(fields.volume);
		s.syncAsByte(fields.suspended);
		s.syncAsByte(fields.keep);
		s.syncAsByte(fields.playing);
		s.syncAsByte(fields.loop);
		s.syncAsSint16LE(fields.loopCount);
		fields.volumeSet = volumeSet;
		if (s.isSaving() || !canLoadSavedRecords(s))
			continue;
		// The piece comes back as it was saved, whatever the music setting is now.
		slot.digital = ref.pakName.hasPrefix("W");
		slot.cacheSlot = slot.digital ? _resourceManager->load<SoundResource>(ref.pakName, ref.pakSlot, kDigitalMusicType)
		                              : _resourceManager->load<MidiResource>(ref.pakName, ref.pakSlot, kMidiMusicType);
		slot.volumeSet = saved.volumeSet;
		slot.volume = saved.volume;
		slot.suspended = saved.suspended;
		slot.keep = saved.keep;
		slot.loop = saved.loop;
		slot.loopCount = saved.loopCount;
		// Playback is not resumed from the saved flag. A piece that was playing is started again
		// from the beginning with its saved volume and loop settings.
		slot.playing = false;
		if (saved.playing) {
			_musicSlots->setMusicVolume((int16)i, saved.volume);
			_musicSlots->playMusic((int16)i, saved.loop, saved.loopCount);
		}
	}
}

void BrimlockEngine::syncSoundSlots(Common::Serializer &s) {
	if (!_soundSlots) {
		syncEmptyRecords(s, kSoundSlotCount, 2, -1);
		return;
	}
	for (int i = 0; i < kSoundSlotCount; i++) {
		SoundSlot &slot = _soundSlots->slot(i);
		int16 cacheSlot = slot.cacheSlot;
		s.syncAsSint16LE(cacheSlot);
		if (cacheSlot == -1)
			continue;
		const SavedResource ref = syncResourceReference(s, cacheSlot);
		SoundSlot saved;
		SoundSlot &fields = s.isSaving() ? slot : saved;
		// A sound slot saves only its settings; no playback position is kept.
		s.syncAsByte(fields.volumeSet);
		s.syncAsUint16LE(fields.volume);
		s.syncAsByte(fields.endlessLoop);
		s.syncAsByte(fields.keep);
		if (s.isSaving() || !canLoadSavedRecords(s))
			continue;
		slot.cacheSlot = _resourceManager->load<SoundResource>(ref.pakName, ref.pakSlot, ref.type);
		slot.volumeSet = saved.volumeSet;
		slot.volume = saved.volume;
		slot.endlessLoop = saved.endlessLoop;
		slot.keep = saved.keep;
		// Only endless loops are restarted; one-shot sounds that were playing are not.
		if (saved.endlessLoop) {
			_soundSlots->setSoundVolume((int16)i, saved.volume);
			_soundSlots->playLoopingSound((int16)i, 0);
		}
	}
}

void BrimlockEngine::syncBackground(Common::Serializer &s) {
	int16 slot = _backgroundCacheSlot;
	s.syncAsSint16LE(slot);
	if (slot == -1)
		return;
	const SavedResource ref = syncResourceReference(s, slot);
	// The background is loaded again by name, not copied from the save.
	if (s.isLoading() && canLoadSavedRecords(s))
		loadBackground(ref.pakName, ref.pakSlot);
}

void BrimlockEngine::syncPathSystem(Common::Serializer &s) {
	// syncState returns false when the walk graph names nodes or edges outside their tables; the
	// game is refused and a single warning is given.
	if (!_pathSystem->syncState(s) && !_saveStreamRefused) {
		warning("BrimlockEngine::loadGameStream() the walk graph names nodes or edges outside its tables");
		_saveStreamRefused = true;
	}
}

// Warns only for the first problem, so one damaged save yields one message however many checks
// fail.
void BrimlockEngine::refuseSavedGame(const char *what) {
	if (!_saveStreamRefused)
		warning("BrimlockEngine::loadGameStream() %s", what);
	_saveStreamRefused = true;
}

int16 BrimlockEngine::syncAnimationSlot(Common::Serializer &s, int16 cacheSlot) {
	const SavedResource ref = syncResourceReference(s, cacheSlot);
	// Saving returns the slot unchanged. On load, -1 means nothing was loaded, either because the
	// game is already refused or because the stream has ended.
	if (s.isSaving())
		return cacheSlot;
	if (!canLoadSavedRecords(s))
		return -1;
	return _resourceManager->load<AnimationResource>(ref.pakName, ref.pakSlot, ref.type);
}

void BrimlockEngine::syncBackgroundObjects(Common::Serializer &s) {
	int16 slot = _backgroundObjectsCacheSlot;
	s.syncAsSint16LE(slot);
	if (slot == -1)
		return;
	const SavedResource ref = syncResourceReference(s, slot);
	if (s.isLoading() && canLoadSavedRecords(s)) {
		// The objects currently shown are released before the saved set is installed.
		unloadBackgroundObjects();
		setBackgroundObjects(ref.pakName, ref.pakSlot);
	}
}

void BrimlockEngine::syncActorFrameSounds(Common::Serializer &s) {
	s.syncAsSint16LE(_actorFrameSoundCount);
	// A count of zero or less means no records follow. Otherwise every entry of the table is
	// synced, not only `count` of them, each ending after its actor index when that index is -1.
	if (_actorFrameSoundCount <= 0)
		return;
	for (ActorFrameSound &fs : _actorFrameSounds) {
		s.syncAsSint16LE(fs.actorIndex);
		if (fs.actorIndex == -1)
			continue;
		s.syncAsSint16LE(fs.soundIndex);
		s.syncAsSint16LE(fs.frameListIndex);
		s.syncAsSint16LE(fs.frameIndex);
		s.syncAsSint16LE(fs.volume);
		s.syncAsByte(fs.played);
	}
}

void BrimlockEngine::syncActorSprite(Common::Serializer &s, ActorSprite &sprite) {
	// An unused sprite is a single byte.
	s.syncAsByte(sprite.used);
	if (!sprite.used)
		return;
	// The field order is the file layout; reordering this list breaks every existing saved game.
	int16 *fields[] = {&sprite.actorIndex,    &sprite.x,         &sprite.y,           &sprite.stepX,
	                   &sprite.stepY,         &sprite.overshootX, &sprite.overshootY,  &sprite.frameOffsetX,
	                   &sprite.frameOffsetY,  &sprite.scale,     &sprite.frameBoundsX1, &sprite.frameBoundsY1,
	                   &sprite.frameBoundsX2, &sprite.frameBoundsY2, &sprite.boundsX1, &sprite.boundsY1,
	                   &sprite.boundsX2,      &sprite.boundsY2};
	for (int16 *field : fields)
		s.syncAsSint16LE(*field);
	s.syncAsByte(sprite.walkFrameShown);
	int16 *frameFields[] = {&sprite.elementIndex, &sprite.shownFrameIndex, &sprite.frameIndex, &sprite.frameCount,
	                        &sprite.frameTicks,   &sprite.frameListIndex,  &sprite.frameListCount};
	for (int16 *field : frameFields)
		s.syncAsSint16LE(*field);
}

void BrimlockEngine::syncActor(Common::Serializer &s, int16 index) {
	Actor &a = _actors[index];
	int16 slot = a.resourceCacheSlot;
	s.syncAsSint16LE(slot);
	if (slot == -1)
		return;
	slot = syncAnimationSlot(s, slot);
	if (s.isLoading()) {
		if (slot == -1)
			return;
		a.resourceCacheSlot = slot;
	}
	s.syncAsSint16LE(a.altAnimationIndex);
	s.syncAsSint16LE(a.status);
	// The walker index is saved but not restored. A loaded actor that was walking receives a fresh
	// walker from actorAssignPathWalker.
	int16 walker = a.pathWalkerIndex;
	s.syncAsSint16LE(walker);
	s.syncAsSint16LE(a.pathPointIndex);
	s.syncAsSint16LE(a.pathLength);
	// The point index may equal the length. Example: with pathLength 5, index 5 is accepted and
	// index 6 is refused; a length above kPathPointCount is refused as well.
	if (s.isLoading() && (a.pathLength < 0 || a.pathLength > kPathPointCount || a.pathPointIndex < 0 ||
	                      a.pathPointIndex > a.pathLength)) {
		refuseSavedGame("an actor's walk is longer than its path buffer");
		a.pathLength = a.pathPointIndex = 0;
		return;
	}
	if (walker >= 0) {
		if (s.isLoading()) {
			actorAssignPathWalker(index);
			// Points into the actor's own array, so currentPathPoint is valid even at
			// pathPointIndex == pathLength.
			a.currentPathPoint = &a.pathPoints[a.pathPointIndex];
		}
		// Only the pathLength points in use are stored, and only for an actor that has a walker.
		for (int16 i = 0; i < a.pathLength; i++) {
			PathPoint &p = a.pathPoints[i];
			int16 *fields[] = {&p.x, &p.y, &p.edgeIndex, &p.nodeIndex, &p.polygonIndex, &p.direction, &p.scale};
			for (int16 *field : fields)
				s.syncAsSint16LE(*field);
		}
	} else if (s.isLoading()) {
		a.pathLength = a.pathPointIndex = 0;
	}
	int16 *fields[] = {&a.pathNodeIndex, &a.pathEdgeIndex, &a.pathPolygonIndex, &a.randomFrameListMin,
	                   &a.randomFrameListMax, &a.randomDelayMin, &a.randomDelayMax};
	for (int16 *field : fields)
		s.syncAsSint16LE(*field);
	s.syncAsSint32LE(a.randomDelayTicks);
	s.syncAsByte(a.randomAnimationPlaying);
	syncString(s, a.backupPakName);
	int16 *more[] = {&a.backupPakSlot, &a.backupFrameListIndex, &a.walkTargetX, &a.walkTargetY, &a.addedX, &a.addedY,
	                 &a.fontIndex, &a.inkColor, &a.outlineColor, &a.baseX, &a.baseY};
	for (int16 *field : more)
		s.syncAsSint16LE(*field);
}

void BrimlockEngine::syncActors(Common::Serializer &s) {
	s.syncAsByte(_mainActorFacesPointer);
	s.syncAsSint16LE(_mainActorIndex);
	s.syncAsByte(_mainActorValid);
	s.syncAsSint16LE(_cameraFollowOffsetX);
	s.syncAsSint16LE(_cameraFollowOffsetY);
	for (ActorSprite &sprite : _actorSprites)
		syncActorSprite(s, sprite);
	for (int16 i = 0; i < kActorCount; i++)
		syncActor(s, i);
	for (AltActorAnimation &alt : _altActorAnimations) {
		int16 slot = alt.resourceCacheSlot;
		s.syncAsSint16LE(slot);
		if (slot == -1)
			continue;
		s.syncAsByte(alt.flag);
		slot = syncAnimationSlot(s, slot);
		if (s.isLoading())
			alt.resourceCacheSlot = slot;
	}
	// The fix-ups below need every actor and sprite loaded, so they run once, after the whole
	// actor block.
	if (s.isSaving() || !canLoadSavedRecords(s))
		return;
	for (int16 i = 0; i < kActorCount; i++) {
		Actor &a = _actors[i];
		if (a.resourceCacheSlot == -1)
			continue;
		ActorSprite &sprite = _actorSprites[i];
		// Both frame counters are moved back one, wrapping at zero. Example: with frameCount 8,
		// frameIndex 3 becomes 2 and 0 becomes 7; shownFrameIndex -1 stays -1.
		if (sprite.shownFrameIndex > 0)
			sprite.shownFrameIndex--;
		else if (sprite.shownFrameIndex != -1)
			sprite.shownFrameIndex = (int16)(sprite.frameCount - 1);
		sprite.frameIndex = (int16)(sprite.frameIndex > 0 ? sprite.frameIndex - 1 : sprite.frameCount - 1);
		a.sprite = &sprite;
		// Every loaded actor gets the current default font, whatever the saved one was.
		a.fontIndex = _defaultFontIndex;
	}
	if (!restoreActorSprites())
		refuseSavedGame("an actor shows a frame list its animation does not have");
	// The draw order is rebuilt from the restored sprites instead of being saved.
	buildActorSpriteDrawQueue();
}

void BrimlockEngine::syncZone(Common::Serializer &s, Zone &zone) {
	s.syncAsByte(zone.used);
	if (!zone.used)
		return;
	s.syncAsSint16LE(zone.x1);
	s.syncAsSint16LE(zone.y1);
	s.syncAsSint16LE(zone.x2);
	s.syncAsSint16LE(zone.y2);
	s.syncAsSByte(zone.kind);
	s.syncAsSint16LE(zone.actorIndex);
	s.syncAsSint16LE(zone.mouseCursor);
	s.syncAsByte(zone.hasText);
	// The index is written through a 16-bit unsigned field, so -1 is stored as 65535.
	uint16 item = (uint16)zone.textItemIndex;
	s.syncAsUint16LE(item);
	zone.textItemIndex = item;
	syncString(s, zone.identifier);
	int16 slot = zone.textCacheSlot;
	s.syncAsSint16LE(slot);
	// The saved cache slot number is never reused. A zone's text is loaded again by name, and only
	// when the zone has text.
	if (s.isLoading())
		zone.textCacheSlot = -1;
	if (!zone.hasText)
		return;
	const SavedResource ref = syncResourceReference(s, slot);
	if (s.isLoading() && canLoadSavedRecords(s)) {
		Common::String name = ref.pakName;
		zone.textCacheSlot = loadTextResource(name, ref.pakSlot);
	}
}

void BrimlockEngine::syncDialog(Common::Serializer &s, Dialog &dialog) {
	s.syncAsByte(dialog.used);
	if (!dialog.used) {
		if (s.isLoading())
			dialog = Dialog();
		return;
	}
	syncString(s, dialog.pakName);
	s.syncAsSint16LE(dialog.pakSlot);
	if (s.isLoading()) {
		if (!canLoadSavedRecords(s)) {
			dialog = Dialog();
			return;
		}
		Common::String pak = dialog.pakName;
		// The keywords are rebuilt from the pak before their enabled flags are read, so the flags
		// land on the freshly loaded list.
		loadDialogKeywords(pak, dialog.pakSlot, &dialog, false);
	}
	for (DialogKeyword &keyword : dialog.keywords)
		s.syncAsByte(keyword.enabled);
}

void BrimlockEngine::syncScreenText(Common::Serializer &s, ScreenText &text) {
	// Each loaded text starts from defaults, so fields not read below do not carry over from the
	// running game.
	if (s.isLoading())
		text = ScreenText();
	s.syncAsByte(text.used);
	if (!text.used)
		return;
	s.syncAsByte(text.noSpeech);
	syncString(s, text.identifier);
	s.syncAsSint16LE(text.x);
	s.syncAsSint16LE(text.y);
	s.syncAsByte(text.centered);
	int16 slot = text.textCacheSlot;
	s.syncAsSint16LE(slot);
	s.syncAsSint16LE(text.actorIndex);
	s.syncAsUint32LE(text.timer);
	s.syncAsSint16LE(text.speechSample);
	int16 *fields[] = {&text.pageCount, &text.currentPage};
	for (int16 *field : fields)
		s.syncAsSint16LE(*field);
	s.syncAsByte(text.inventoryText);
	int16 *layout[] = {&text.textItemIndex, &text.fontIndex,  &text.inkColor,   &text.outlineColor,
	                   &text.left,          &text.top,        &text.lineCount,  &text.maxWidth,
	                   &text.textHeight,    &text.lineHeight};
	for (int16 *field : layout)
		s.syncAsSint16LE(*field);
	const SavedResource ref = syncResourceReference(s, slot);
	if (!s.isLoading())
		return;
	// The current page's sample starts again; the record is dropped when it cannot be restored.
	text.speechSample = text.speechSample == -1 ? -1 : (int16)(text.speechSample - 1);
	text.inventoryText = false;
	text.textCacheSlot = -1;
	text.used = 0;
	if (!canLoadSavedRecords(s))
		return;
	text.textCacheSlot = _resourceManager->load<TextResource>(ref.pakName, ref.pakSlot, ref.type);
	text.used = 1;
	const TextResource *resource = _resourceManager->get<TextResource>(text.textCacheSlot);
	// -1 is accepted as "no item". A font counts as present only if its resource is loaded.
	const bool itemKnown = text.textItemIndex >= -1 && text.textItemIndex < (int16)resource->_items.size();
	const bool fontKnown = text.fontIndex >= 0 && text.fontIndex < (int16)ARRAYSIZE(_fonts) &&
	                       _fonts[text.fontIndex].resource;
	if (!itemKnown || !fontKnown)
		refuseSavedGame("a screen text names a text item or a font that does not exist");
	// An out-of-range actor index is reset to -1 rather than refusing the game.
	if (text.actorIndex < -1 || text.actorIndex >= kActorCount)
		text.actorIndex = -1;
}

void BrimlockEngine::syncZoneAction(Common::Serializer &s, ZoneAction &action) {
	s.syncAsSint16LE(action.state);
	if (action.state == 0)
		return;
	int16 *fields[] = {&action.sourceActionIndex, &action.zoneIndex,   &action.type,
	                   &action.itemIndex,         &action.nodeIndex,   &action.scriptIndex,
	                   &action.scriptProgram,     &action.fallbackScriptIndex};
	for (int16 *field : fields)
		s.syncAsSint16LE(*field);
	// Five unused bytes keep the record layout fixed.
	s.skip(5);
	s.syncAsSint16LE(action.moduleIndex);
	s.syncAsSint16LE(action.sceneIndex);
}

void BrimlockEngine::syncZones(Common::Serializer &s) {
	for (Zone &zone : _zones)
		syncZone(s, zone);
	s.syncAsSint16LE(_hoveredZoneIndex);
	s.syncAsByte(_savedWalkValid);
	s.syncAsSint16LE(_savedWalkTargetX);
	s.syncAsSint16LE(_savedWalkTargetY);
	syncZoneAction(s, _savedZoneAction);
	syncZoneAction(s, _queuedZoneAction);
	for (ZoneAction &action : _zoneActions)
		syncZoneAction(s, action);
	s.syncAsSint16LE(_fallbackZoneActionIndex);
}

void BrimlockEngine::syncSceneItems(Common::Serializer &s) {
	for (SceneItem &item : _sceneItems) {
		s.syncAsSint16LE(item.actorIndex);
		if (item.actorIndex == -1) {
			// A free item always ends with inventoryItem -1, whether saving or loading.
			item.inventoryItem = -1;
			continue;
		}
		s.syncAsSint16LE(item.inventoryItem);
		if (s.isLoading() && (item.actorIndex < 0 || item.actorIndex >= kActorCount || item.inventoryItem < 0 ||
		                      item.inventoryItem >= kInventoryItemCount)) {
			refuseSavedGame("a scene item names an actor or an item outside their tables");
			item = SceneItem();
		}
	}
}

void BrimlockEngine::syncInventory(Common::Serializer &s) {
	const auto isItem = [](int16 item) { return item >= 0 && item < kInventoryItemCount; };
	for (InventoryItemCombination &c : _inventoryCombinations) {
		s.syncAsByte(c.used);
		if (!c.used)
			continue;
		s.syncAsSint16LE(c.item1);
		s.syncAsSint16LE(c.item2);
		s.syncAsSint16LE(c.script);
		if (s.isLoading() && (!isItem(c.item1) || !isItem(c.item2))) {
			refuseSavedGame("an inventory combination names an item outside the table");
			c = InventoryItemCombination();
		}
	}
	s.syncAsSint16LE(_heldInventoryItem);
	s.syncAsSint16LE(_inventoryItemCount);
	// The held item may be -1 for none, and the count may equal kInventoryItemCount.
	if (s.isLoading() && (_heldInventoryItem < -1 || _heldInventoryItem >= kInventoryItemCount ||
	                      _inventoryItemCount < 0 || _inventoryItemCount > kInventoryItemCount)) {
		refuseSavedGame("the held item or the item count is outside the inventory");
		_heldInventoryItem = -1;
		_inventoryItemCount = 0;
	}
	for (InventoryItem &item : _inventoryItems) {
		int16 slot = item.cacheSlot;
		s.syncAsSint16LE(slot);
		if (slot == -1) {
			item = InventoryItem();
			continue;
		}
		s.syncAsSint16LE(item.frameList);
		s.syncAsByte(item.inInventory);
		syncString(s, item.name);
		s.syncAsSint16LE(item.combination);
		slot = syncAnimationSlot(s, slot);
		if (s.isSaving())
			continue;
		item.cacheSlot = slot;
		if (item.combination < -1 || item.combination >= kInventoryCombinationCount)
			refuseSavedGame("an inventory item names a combination outside the table");
	}
	// Texts are loaded only after every item record has been read, so each item's name and
	// animation slot are in place first.
	if (s.isLoading() && canLoadSavedRecords(s))
		for (int16 i = 0; i < kInventoryItemCount; i++)
			if (_inventoryItems[i].cacheSlot != -1)
				loadInventoryItemText(i);
	s.syncAsSint16LE(_inventorySlotBaseIndex);
	int16 bar = _inventoryAnimCacheSlot;
	s.syncAsSint16LE(bar);
	// The bar is cleared first, so it stays empty when the save has none or the load fails.
	if (s.isLoading())
		_inventoryAnimCacheSlot = -1;
	if (bar != -1) {
		bar = syncAnimationSlot(s, bar);
		if (s.isLoading())
			_inventoryAnimCacheSlot = bar;
	}
}

void BrimlockEngine::syncLipSync(Common::Serializer &s) {
	// Without speech (no mixer) the record is read and dropped, and saved empty.
	TalkieSpeech none(nullptr, nullptr, nullptr, _languageLetter);
	TalkieSpeech &talkie = _talkie ? *_talkie : none;
	if (s.isLoading())
		talkie.stopLipSync();
	int16 *place[] = {&talkie._lipSyncX, &talkie._lipSyncY, &talkie._lipSyncScriptIndex, &talkie._lipSyncActorIndex};
	for (int16 *value : place)
		s.syncAsSint16LE(*value);
	int16 slot = talkie._lipSyncAnimationCacheSlot;
	s.syncAsSint16LE(slot);
	if (s.isLoading())
		talkie._lipSyncAnimationCacheSlot = -1;
	if (slot == -1)
		return;
	const SavedResource ref = syncResourceReference(s, slot);
	// The channel count is saved, so on load the list is resized to it before the entries are
	// read.
	uint16 count = (uint16)talkie._lipSyncChannelStatus.size();
	s.syncAsUint16LE(count);
	if (s.isLoading()) {
		talkie._lipSyncStatusRestored = true;
		talkie._lipSyncChannelStatus.clear();
		talkie._lipSyncChannelStatus.resize(count);
	}
	for (LipSyncChannelStatus &status : talkie._lipSyncChannelStatus) {
		s.syncAsSint16LE(status.ticksLeft);
		s.syncAsSint16LE(status.itemNumber);
	}
	if (s.isSaving() || !canLoadSavedRecords(s) || !_talkie)
		return;
	if (talkie._lipSyncScriptIndex < 0 || talkie._lipSyncScriptIndex >= kScriptsPerProgram ||
	    talkie._lipSyncActorIndex < -1 || talkie._lipSyncActorIndex >= kActorCount) {
		refuseSavedGame("the lip-synced face names a script or an actor outside their tables");
		return;
	}
	// Lip sync restarts from the saved face animation and position, using the validated script and
	// actor.
	talkie.startLipSync(ref.pakName, ref.pakSlot, talkie._lipSyncScriptIndex, talkie._lipSyncActorIndex,
	                    talkie._lipSyncX, talkie._lipSyncY);
}

// Saving and loading both go through this single routine, so the order of calls here is the file
// format. Each sub-routine relies on the state restored before it; for example, screen texts check
// fonts, and actors need their sprites and walk graph.
void BrimlockEngine::syncGameState(Common::Serializer &s) {
	s.syncAsSint16LE(_currentModule);
	s.syncAsSint16LE(_currentScene);
	s.syncAsSint16LE(_nextModule);
	s.syncAsSint16LE(_nextScene);
	s.syncAsSint16LE(_prevModule);
	s.syncAsSint16LE(_prevScene);
	s.syncAsSint16LE(_interactionKind);
	syncBackground(s);
	s.syncAsSint16LE(_cameraX);
	s.syncAsSint16LE(_cameraY);
	s.syncAsByte(_cameraLocked);
	s.syncAsSint16LE(_cameraFollowActorIndex);
	syncBackgroundObjects(s);
	for (int16 &v : _globalScriptVars)
		s.syncAsSint16LE(v);
	for (int16 &v : _moduleScriptVars)
		s.syncAsSint16LE(v);
	s.syncAsByte(_basePaletteLoaded);
	s.syncBytes(_basePalette, sizeof(_basePalette));
	s.syncAsByte(_paletteLoaded);
	s.syncBytes(_palette, sizeof(_palette));
	if (s.isLoading()) {
		// The transparency table is rebuilt from the base palette, and the palette is marked for
		// sending to the screen.
		_screen->buildPaletteTransTable(_basePalette, 0);
		_paletteChanged = true;
	}
	for (PaletteTask &task : _paletteTasks) {
		s.syncAsByte(task.active);
		s.syncAsSint16LE(task.type);
		s.syncAsSint16LE(task.value1);
		s.syncAsSint16LE(task.value2);
		s.syncAsSint16LE(task.value3);
		// The countdown is not saved; a loaded task starts it afresh, a save leaves it running.
		if (s.isLoading())
			task.counter = 0;
	}
	if (s.isLoading() && canLoadSavedRecords(s))
		restartPaletteTasks();
	syncPathSystem(s);
	syncSceneItems(s);
	syncInventory(s);
	syncActorFrameSounds(s);
	syncActors(s);
	syncZones(s);
	syncLipSync(s);
	s.syncAsSint16LE(_enterSceneScriptIndex);
	s.syncAsSint16LE(_enterSceneScriptProgram);
	s.syncAsSint16LE(_leaveSceneScriptIndex);
	s.syncAsSint16LE(_leaveSceneScriptProgram);
	for (int16 program = 0; program < kScriptProgramCount; program++)
		syncScriptProgram(s, program);
	for (Dialog &dialog : _dialogs)
		syncDialog(s, dialog);
	for (int16 &keyword : _dialogVisibleKeywords)
		s.syncAsSint16LE(keyword);
	int16 *dialogValues[] = {&_dialogVisibleCount, &_currentDialog, &_dialogWidestKeyword, &_dialogLineHeight,
	                         &_dialogSelectedKeyword};
	for (int16 *value : dialogValues)
		s.syncAsSint16LE(*value);
	s.syncAsByte(_dialogRunning);
	s.syncAsByte(_dialogClosedEmpty);
	if (s.isLoading()) {
		// A dialog that was open must be loaded and in range; otherwise the game is refused. An
		// open dialog is started again; for a closed one, the visible count is clamped, for
		// example -3 to 0.
		const bool known = _currentDialog >= 0 && _currentDialog < kDialogCount && _dialogs[_currentDialog].used;
		if (_dialogRunning && !known)
			refuseSavedGame("an open dialog is not loaded");
		else if (_dialogRunning && canLoadSavedRecords(s))
			startDialog(_currentDialog);
		else
			_dialogVisibleCount = (int16)CLIP<int>(_dialogVisibleCount, 0, kVisibleKeywordCount);
	}
	s.syncAsSint16LE(_userInputLockCount);
	// The colour pairs are written in this fixed order rather than in table order.
	for (int kind : kSavedTextColorOrder) {
		s.syncAsByte(_textDisplayColors[kind].outlineColor);
		s.syncAsByte(_textDisplayColors[kind].inkColor);
	}
	for (ScreenText &text : _screenTexts)
		syncScreenText(s, text);
	s.syncAsByte(_screenTextActive);
	s.syncAsByte(_screenTextHasSpeech);
	// Music and sounds come last, so nothing starts playing until the rest of the game has been
	// read.
	syncMusicSlots(s);
	syncSoundSlots(s);
}

void BrimlockEngine::getSavegameThumbnail(Graphics::Surface &thumb) {
	// While the menu covers the game, the saved background under it is used with the current
	// palette; otherwise the screen is captured.
	if (!_menuBackgroundSaved || !_menuBackgroundSurface) {
		Graphics::createThumbnailFromScreen(&thumb);
		return;
	}
	byte palette[768];
	g_system->getPaletteManager()->grabPalette(palette, 0, 256);
	Graphics::createThumbnail(&thumb, (const byte *)_menuBackgroundSurface->getPixels(), kScreenWidth, kScreenHeight,
	                          palette);
}

Common::Error BrimlockEngine::saveGameStream(Common::WriteStream *stream, bool) {
	Common::Serializer s(nullptr, stream);
	s.syncVersion(kSaveVersion);
	syncGameState(s);
	// Only a write error fails the save; the state itself is not checked.
	if (stream->err())
		return Common::Error(Common::kWritingFailed);
	return Common::Error(Common::kNoError);
}

Common::Error BrimlockEngine::loadGameStream(Common::SeekableReadStream *stream) {
	Common::Serializer s(stream, nullptr);
	// Versions are checked before anything changes, so a refused file leaves the running game
	// untouched.
	if (!s.syncVersion(kSaveVersion)) {
		if (s.getVersion() > kSaveVersion)
			return Common::Error(Common::kReadingFailed, "This saved game was made with a newer version of the engine");
		return Common::Error(Common::kReadingFailed);
	}
	if (s.getVersion() < kSaveVersion)
		return Common::Error(Common::kReadingFailed,
		                     "This saved game was made with a development version of the engine");

	// The running game is released before reading, so the loaders below start from an empty cache
	// and empty records.
	releaseRunningGame();
	_gameJustLoaded = true;
	_saveStreamRefused = false;
	syncGameState(s);
	// Running out of data counts as failure, even when every check passed.
	const bool failed = _saveStreamRefused || stream->eos() || stream->err();
	_saveStreamRefused = false;

	if (_menuActive && _menuBackgroundSaved) {
		_pauseToken.clear();
		_menuIndex = kMenuMain;
	}
	_menuActive = false;
	_menuCursorActive = false;
	_moduleScriptRunning = false;
	_menuCursorNumber = -1;
	if (failed) {
		// Never a half-read game: back to the main menu with nothing loaded.
		releaseRunningGame();
		_currentModule = _currentScene = -1;
		_gameStarted = false;
		_menuActive = true;
		_menuIndex = kMenuMain;
		return Common::Error(Common::kReadingFailed);
	}
	_sceneActive = true;
	_gameStarted = true;
	initFrameTime();
	updateBackground(true);
	// These match the values releaseRunningGame sets, in case the load changed them.
	_backgroundParam = 4;
	_inventoryEnabled = true;
	return Common::Error(Common::kNoError);
}

void BrimlockEngine::releaseRunningGame() {
	_paletteChanged = false;
	_backgroundParam = 4;
	_inventoryEnabled = true;
	_screen->clear();
	// Leaving as for a module change releases all the scene and the module hold.
	_sceneActive = true;
	// Setting the next module to differ from the current one makes leaveScene also release what
	// the module holds.
	_currentModule = 0;
	_nextModule = 1;
	leaveScene();
	// The items were released with the module; their records go too, so nothing releases them twice.
	clearInventoryItems();
	// Module and scene are cleared, so no later step acts on the placeholder values used for
	// leaveScene.
	_nextScene = _nextModule = -1;
	clearActors();
	_enterSceneScriptIndex = _enterSceneScriptProgram = -1;
	_leaveSceneScriptIndex = _leaveSceneScriptProgram = -1;
}

} // namespace Brimlock
