#include "saveload.h"

#include "common/config-manager.h"
#include "common/savefile.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"

#include "backend/system.h"
#include "glimmark.h"
#include "util.h"

namespace Glimmark {

namespace {

const uint32 kMagic = MKTAG('G', 'L', 'M', 'K');
const int kMaxSlot = 999;
/** A description longer than this is damage, not text. */
const uint32 kMaxDescription = 0x10000;

void freeSurface(Graphics::Surface *surface) {
	if (surface) {
		surface->free();
		delete surface;
	}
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
	_request = ~slot;
	_description = desc;
	if (inGameSave)
		_saveFlags = kSaveFlagInGame;
}

bool SaveLoadManager::isSaveSlotUsed(int16 slot) const {
	if ((uint16)slot > kMaxSlot)
		return false;
	std::unique_ptr<Common::InSaveFile> in(
	    g_system->getSavefileManager()->openForLoading(getSavegameFilename(slot, targetName())));
	return in != nullptr;
}

void SaveLoadManager::updateSaveSlotsStatus(GameState &state) const {
	state.saveInfo.usedSlots = 0;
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
		info.playTime = (uint16)(Util::makeBCDTimeStamp(header.playTime * 1000, Util::kBCDClock) >> 16);
		info.progress = (uint8)header.progress;
	}
}

Common::String SaveLoadManager::getSavegameFilename(int slot, const Common::String &target) {
	assert(slot >= 0 && slot <= 999);
	return Common::String::format("%s.%03d", target.c_str(), slot);
}

bool SaveLoadManager::readSaveHeader(Common::SeekableReadStream *in, SaveHeader &header) {
	if (!in || in->readUint32BE() != kMagic || in->eos())
		return false;
	header.version = in->readUint32BE();
	if (header.version != 0)
		return false;
	header.platform = in->readUint32BE();
	header.language = in->readUint32BE();
	const uint32 length = in->readUint32BE();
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
	if (!Graphics::loadThumbnail(*in, thumb))
		return false;
	header.thumbnail.reset(thumb, freeSurface);
	for (uint32 &value : header.dateTime)
		value = in->readUint32BE();
	header.playTime = in->readUint32BE();
	header.progress = in->readUint16BE();
	header.saveCount = in->readUint16BE();
	return !in->eos() && !in->err();
}

bool SaveLoadManager::writeSaveHeader(Common::WriteStream &out, const SaveHeader &header,
                                      const Graphics::Surface *thumbnail) {
	out.writeUint32BE(kMagic);
	out.writeUint32BE(header.version);
	out.writeUint32BE(header.platform);
	out.writeUint32BE(header.language);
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
