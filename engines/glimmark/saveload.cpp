/*
 * Writes and reads save files and keeps the user settings in the configuration. A save or load is
 * first recorded as a request in _request and _saveFlags, and handleSaveLoad carries it out at the
 * end of the frame. After its header and thumbnail, a file holds two bytes, eleven state words,
 * the flags, an optional snapshot, then the script, graphics, sound and interface sections and a
 * closing magic. The snapshot lives in _tempState: saveTempState fills it, restoreTempState
 * consumes it, saveState embeds it and loadFromStream replaces it.
 */
#include "saveload.h"

#include "common/config-manager.h"
#include "common/memstream.h"
#include "common/savefile.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"

#include "backend/system.h"
#include "glimmark.h"
#include "gfx/graphics.h"
#include "logic/logic.h"
#include "logic/script.h"
#include "sound/sound.h"
#include "resources/util.h"

#include <cstdlib>
#include <type_traits>

namespace Glimmark {

namespace {

// Written at both the start of the header and the end of the file; loading checks both places.
const uint32 kMagic = MKTAG('G', 'L', 'M', 'K');
const int kMaxSlot = 999;
/** A description longer than this is damage, not text. */
const uint32 kMaxDescription = 0x10000;

// Deleter for the header's shared thumbnail: it frees the pixels before the object and ignores
// null.
void freeSurface(Graphics::Surface *surface) {
	if (surface) {
		surface->free();
		delete surface;
	}
}

/** A save larger than this is damage: the game's state is a few kilobytes. */
const int64 kMaxSaveSize = 0x1000000;
/** Bytes of items 12 to 16 of a save file: two bytes, eleven state words, the flags, the snapshot length. */
const uint32 kStateBytes = 2 + 11 * 2 + 2 + 2;

/** Hands each GameState word a save carries to `f`, in file order. */
template<class F>
void visitStateWords(GameState &state, F f) {
	// The order here is the file order. Adding, removing or reordering a word changes the format,
	// and kStateBytes counts exactly these eleven words.
	f(state.mainState);
	f(state.mainFlags);
	f(state.countdown);
	f(state.modResult);
	f(state.frameProc);
	f(state.procStep);
	f(state.loadRequested);
	f(state.modIndex);
	f(state.modSubState);
	f(state.modState);
	f(state.playState);
}

} // namespace

SaveLoadManager::SaveLoadManager(GlimmarkEngine *engine) : _engine(engine) {
	ConfMan.registerDefault("controller_conf", 0);
	ConfMan.registerDefault("disable_stereo", false);
	ConfMan.registerDefault("lightgun_usage", false);
	ConfMan.registerDefault("lightgun_biasX", 0);
	ConfMan.registerDefault("lightgun_biasY", 0);
	ConfMan.registerDefault("mouse_control", false);
}

SaveLoadManager::~SaveLoadManager() {}

Common::String SaveLoadManager::targetName() const {
	return _engine ? _engine->getTargetName() : ConfMan.getActiveDomainName();
}

void SaveLoadManager::loadSettings(Config &cfg) {
	// Only keys the configuration holds itself count: a registered default is
	// not a setting, so lightGunBiasY keeps its -16 until one is stored.
	const Common::String domain = ConfMan.getActiveDomainName();
	auto has = [&](const char *key) { return ConfMan.hasKey(key, domain); };
	if (has("mouse_control"))
		cfg.mouseControl = ConfMan.getBool("mouse_control", domain) ? 1 : 0;
	if (has("controller_conf")) {
		const int conf = ConfMan.getInt("controller_conf", domain);
		// An out-of-range value such as 7 falls back to 0 instead of reaching the game.
		cfg.controllerConf = (int16)(conf >= 0 && conf <= 5 ? conf : 0);
	}
	if (has("disable_stereo"))
		cfg.disableStereo = ConfMan.getBool("disable_stereo", domain) ? 1 : 0;
	if (has("lightgun_usage"))
		cfg.lightGunUsage = ConfMan.getBool("lightgun_usage", domain) ? 1 : 0;
	if (has("lightgun_biasX"))
		cfg.lightGunBiasX = (int16)ConfMan.getInt("lightgun_biasX", domain);
	if (has("lightgun_biasY"))
		cfg.lightGunBiasY = (int16)ConfMan.getInt("lightgun_biasY", domain);

	// A launch-time load of save_slot n becomes request n + 1, so slot 0 still differs from "no
	// request". The check runs once, as soon as the key is present.
	if (_checkLaunchLoad && has("save_slot")) {
		_request = ConfMan.getInt("save_slot", domain) + 1;
		_checkLaunchLoad = false;
	}
}

void SaveLoadManager::saveSettings(const Config &cfg) {
	const Common::String domain = ConfMan.getActiveDomainName();
	ConfMan.setBool("mouse_control", cfg.mouseControl != 0, domain);
	ConfMan.setInt("controller_conf", cfg.controllerConf, domain);
	ConfMan.setBool("disable_stereo", cfg.disableStereo != 0, domain);
	ConfMan.setBool("lightgun_usage", cfg.lightGunUsage != 0, domain);
	ConfMan.setInt("lightgun_biasX", cfg.lightGunBiasX, domain);
	ConfMan.setInt("lightgun_biasY", cfg.lightGunBiasY, domain);
}

void SaveLoadManager::requestSave(int slot, const Common::String &desc, bool inGameSave) {
	// Encoding a save as ~slot keeps it negative for every slot from 0 up, for example slot 3
	// becomes -4. Without the in-game flag, _saveFlags keeps the value left by handleSaveLoad,
	// which is 0.
	_request = ~slot;
	_description = desc;
	if (inGameSave)
		_saveFlags = kSaveFlagInGame;
}

bool SaveLoadManager::isSaveSlotUsed(int16 slot) const {
	// The unsigned cast also refuses negative slots: -1 becomes 65535.
	if ((uint16)slot > kMaxSlot)
		return false;
	std::unique_ptr<Common::InSaveFile> in(
	    g_system->getSavefileManager()->openForLoading(getSavegameFilename(slot, targetName())));
	return in != nullptr;
}

void SaveLoadManager::updateSaveSlotsStatus(GameState &state) const {
	state.saveInfo.usedSlots = 0;
	// Only slots 1 to 4 are described for the dialog, as bits 0 to 3 of usedSlots. A slot whose
	// header cannot be read stays marked as used, but its details are not updated.
	for (int slot = 1; slot <= 4; slot++) {
		if (!isSaveSlotUsed((int16)slot))
			continue;
		state.saveInfo.usedSlots |= (uint16)(1 << (slot - 1));
		std::unique_ptr<Common::InSaveFile> in(
		    g_system->getSavefileManager()->openForLoading(getSavegameFilename(slot, targetName())));
		if (!in)
			error("%s(): Unable to open savegame file", "updateSaveSlotsStatus");
		SaveHeader header;
		if (!readSaveHeader(in.get(), header))
			continue;
		SaveSlotInfo &info = state.saveInfo.slots[slot - 1];
		info.description = header.description;
		info.saveCount = Util::toBCD((uint8)header.saveCount);
		// Play time in seconds becomes a 0xHHMMSS00 clock stamp, and the shift keeps 0xHHMM: 3725
		// s gives 0x01020500, so 0x0102.
		info.playTime = (uint16)(Util::makeBCDTimeStamp(header.playTime * 1000, Util::kBCDClock) >> 16);
		info.progress = (uint8)header.progress;
	}
}

void SaveLoadManager::handleSaveLoad(GameState &state) {
	// A load slot set by the game itself comes before any pending request, and all three fields
	// are cleared even when nothing ran.
	if (state.loadSlot)
		loadState(state.loadSlot, state);
	else if (_request > 0)
		loadState(_request - 1, state);
	else if (_request < 0)
		saveState(~_request, state, _saveFlags);
	_request = 0;
	state.loadSlot = 0;
	_saveFlags = 0;
}

void SaveLoadManager::writeSections(Common::WriteStream &out, Script &script, uint16 flags) {
	// The section order must match readSections exactly, since each section reads its bytes
	// straight after the one before.
	_engine->script()->saveState(out, script, flags);
	_engine->gfx()->saveState(out, flags);
	_engine->sound()->saveState(out, flags);
	_engine->ui()->saveState(out, flags);
}

bool SaveLoadManager::readSections(Common::SeekableReadStream &in, Script &script, uint16 flags) {
	// The && stops at the first section that refuses its bytes.
	return _engine->script()->loadState(in, script, flags) && _engine->gfx()->loadState(in, flags) &&
	       _engine->sound()->loadState(in, flags) && _engine->ui()->loadState(in, flags);
}

void SaveLoadManager::saveState(int slot, GameState &state, uint16 flags) {
	std::unique_ptr<Common::OutSaveFile> out(
	    g_system->getSavefileManager()->openForSaving(getSavegameFilename(slot, targetName())));
	if (!out)
		error("%s(): Unable to create savegame file", "openFileForSaving");
	Graphics::Surface thumb;
	if (!Graphics::createThumbnailFromScreen(&thumb))
		error("%s(): Unable to create thumbnail", "openFileForSaving");

	SaveHeader header;
	header.platform = (uint32)_engine->description().platform;
	header.language = (uint32)_engine->description().language;
	header.description = _description;
	TimeDate td;
	g_system->getTimeAndDate(td);
	const int date[7] = {td.tm_sec, td.tm_min, td.tm_hour, td.tm_mday, td.tm_mon, td.tm_year, td.tm_wday};
	for (int i = 0; i < 7; i++)
		header.dateTime[i] = (uint32)date[i];
	header.playTime = state.playTime;
	header.progress = state.progress;
	// The count is incremented in the state first, so the file and the running game agree on the
	// new value.
	header.saveCount = ++state.saveCount;
	const bool written = writeSaveHeader(*out, header, &thumb);
	thumb.free();
	if (!written)
		error("%s(): Unable to create savegame file", "openFileForSaving");

	out->writeByte(_engine->reservedSaveByte());
	out->writeByte(_engine->lightGunEnabled() ? 1 : 0);
	visitStateWords(state, [&](auto &word) { out->writeUint16BE((uint16)word); });
	// Whatever saveFlagsFor returns is both stored in the file and passed to every section.
	flags = saveFlagsFor(state, flags);
	out->writeUint16BE(flags);
	// The stream is rewound because the same snapshot may already have been read. When there is no
	// snapshot, only a zero length is written.
	if (_tempState) {
		_tempState->seek(0);
		const uint32 size = (uint32)_tempState->size();
		// Its length is a 16-bit word: a larger snapshot would make a file that cannot be read back.
		if (size > 0xFFFF)
			error("%s(): Unable to create savegame file", "openFileForSaving");
		std::unique_ptr<byte[]> bytes(new byte[size ? size : 1]);
		_tempState->read(bytes.get(), size);
		out->writeUint16BE((uint16)size);
		out->write(bytes.get(), size);
	} else {
		out->writeUint16BE(0);
	}
	writeSections(*out, state.script, flags);
	out->writeUint32BE(kMagic);
	out->finalize();
	if (out->err())
		error("%s(): Unable to create savegame file", "openFileForSaving");
	out.reset();
	// Refreshes the dialog's slot details so they include the file just written.
	updateSaveSlotsStatus(state);
}

void SaveLoadManager::loadState(int slot, GameState &state) {
	std::unique_ptr<Common::InSaveFile> in(
	    g_system->getSavefileManager()->openForLoading(getSavegameFilename(slot, targetName())));
	if (!in)
		error("%s(): Unable to open savegame file", "openFileForLoading");
	loadFromStream(*in, state);
}

void SaveLoadManager::loadFromStream(Common::SeekableReadStream &in, GameState &state) {
	// The whole file is checked before anything changes: magic and header,
	// the fixed words, the snapshot's length and the closing magic.
	const int64 fileSize = in.size();
	SaveHeader header;
	if (fileSize < 4 || fileSize > kMaxSaveSize || !readSaveHeader(&in, header))
		error("%s(): Save file invalid or corrupt", "loadState");
	// Everything after the header: a 5000-byte file whose header ends at byte 1200 leaves 3800.
	const uint32 bodySize = (uint32)(fileSize - in.pos());
	std::unique_ptr<byte[]> body(new byte[bodySize ? bodySize : 1]);
	// The body must hold the 28 fixed bytes and the 4-byte closing magic, and it must end with
	// that magic.
	if (in.read(body.get(), bodySize) != bodySize || bodySize < kStateBytes + 4 ||
	    READ_BE_UINT32(body.get() + bodySize - 4) != kMagic)
		error("%s(): Save file invalid or corrupt", "loadState");
	// The snapshot length is the last fixed word, at body offset 26.
	const uint32 tempSize = READ_BE_UINT16(body.get() + kStateBytes - 2);
	// The snapshot must fit between the fixed bytes and the closing magic, so a 3800-byte body
	// allows at most 3768.
	if (tempSize > bodySize - 4 - kStateBytes)
		error("%s(): Save file invalid or corrupt", "loadState");

	// The stream stops before the closing magic, so the sections cannot read it, and the position
	// check below shows they used exactly the remaining bytes.
	Common::MemoryReadStream data(body.get(), bodySize - 4);
	state.playTime = header.playTime;
	state.saveCount = header.saveCount;
	state.progress = (uint8)header.progress;
	_engine->setReservedSaveByte(data.readByte());
	_engine->enableLightGun(data.readByte() != 0);
	// Each word is cast back to the type of its own GameState field.
	visitStateWords(state, [&](auto &word) { word = (std::remove_reference_t<decltype(word)>)data.readUint16BE(); });
	state.actionSeqActive = 0;
	const uint16 flags = data.readUint16BE();
	// Skips the snapshot length, which was already read from the buffer above.
	data.readUint16BE();
	if (tempSize) {
		// The buffer's ownership passes to the stream that setTempState creates.
		byte *temp = (byte *)malloc(tempSize);
		data.read(temp, tempSize);
		setTempState(temp, tempSize);
	} else {
		_tempState.reset();
	}
	if (!readSections(data, state.script, flags) || data.pos() != data.size())
		error("%s(): Save file invalid or corrupt", "loadState");

	if (state.playState == -1) {
		state.mainState = 0;
		// For a save without the in-game flag, only bit 0x80 of mainFlags is cleared; otherwise
		// all flags are cleared.
		state.mainFlags = (flags & kSaveFlagInGame) ? 0 : (uint16)(state.mainFlags & ~0x80);
		state.loadRequested = 1;
	}
}

void SaveLoadManager::setTempState(byte *data, uint32 size) {
	_tempState = std::make_shared<Common::MemoryReadStream>(data, size, Common::DisposeAfterUse::YES);
}

void SaveLoadManager::saveTempState(Script &script) {
	// The stream does not dispose of its buffer, so the bytes from getData outlive it and pass to
	// _tempState.
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::NO);
	writeSections(out, script, kSaveFlagTempState);
	const uint32 size = (uint32)out.size();
	byte *data = out.getData();
	// An empty snapshot can leave no buffer, so a single zeroed byte is allocated instead while
	// the size stays 0.
	if (!data)
		data = (byte *)calloc(1, 1);
	setTempState(data, size);
}

void SaveLoadManager::restoreTempState(Script &script) {
	// saveTempState must have run first. Releasing the snapshot afterwards makes canSaveHere
	// possible again.
	Common::SeekableReadStream *m = _tempState.get();
	assert(m != nullptr);
	m->seek(0);
	if (!readSections(*m, script, kSaveFlagTempState))
		error("%s(): Save file invalid or corrupt", "restoreTempState");
	_tempState.reset();
}

Common::String SaveLoadManager::getSavegameFilename(int slot, const Common::String &target) {
	assert(slot >= 0 && slot <= 999);
	// Slot 7 of target "x" gives "x.007".
	return Common::String::format("%s.%03d", target.c_str(), slot);
}

bool SaveLoadManager::readSaveHeader(Common::SeekableReadStream *in, SaveHeader &header) {
	if (!in || in->readUint32BE() != kMagic || in->eos())
		return false;
	header.version = in->readUint32BE();
	// Only version 0 is accepted.
	if (header.version != 0)
		return false;
	header.platform = in->readUint32BE();
	header.language = in->readUint32BE();
	const uint32 length = in->readUint32BE();
	// Refuses a length that is too large or longer than the rest of the stream before any
	// description bytes are read.
	if (in->eos() || length > kMaxDescription || length > (uint64)(in->size() - in->pos()))
		return false;
	header.description.clear();
	for (uint32 i = 0; i < length; i++) {
		const char c = (char)in->readByte();
		if (!c)
			break;
		header.description += c;
	}
	Graphics::Surface *thumb = nullptr;
	// A header without a readable thumbnail counts as damaged.
	if (!Graphics::loadThumbnail(*in, thumb))
		return false;
	header.thumbnail.reset(thumb, freeSurface);
	for (uint32 &value : header.dateTime)
		value = in->readUint32BE();
	header.playTime = in->readUint32BE();
	header.progress = in->readUint16BE();
	header.saveCount = in->readUint16BE();
	// A single check at the end covers short reads of all the fixed fields above.
	return !in->eos() && !in->err();
}

bool SaveLoadManager::writeSaveHeader(Common::WriteStream &out, const SaveHeader &header,
                                      const Graphics::Surface *thumbnail) {
	out.writeUint32BE(kMagic);
	out.writeUint32BE(header.version);
	out.writeUint32BE(header.platform);
	out.writeUint32BE(header.language);
	// The description is written as a byte count followed by the bytes, with no terminator.
	out.writeUint32BE(header.description.size());
	out.write(header.description.c_str(), header.description.size());
	if (!Graphics::saveThumbnail(out, thumbnail))
		return false;
	for (uint32 value : header.dateTime)
		out.writeUint32BE(value);
	out.writeUint32BE(header.playTime);
	out.writeUint16BE(header.progress);
	out.writeUint16BE(header.saveCount);
	return !out.err();
}

} // namespace Glimmark
