/*
 * Turns a request for a pak name, pak slot and resource type into a parsed resource object.
 * BrimlockResourceLoader owns the three archives, picks one by resource type, and adds the pak
 * slot to the pak's base index to get an entry number. ResourceManager caches the parsed objects
 * in fixed slots keyed by name, slot, type and C++ class. Its load template (in the header) first
 * looks for a matching slot, and otherwise claims a free slot, fetches the bytes through the
 * loader and parses them. unload only lowers a reference count; memory is released by purge, which
 * add calls when no slot is free.
 */
#include "resources/resource_manager.h"

#include "common/debug.h"

#include "resources/kro_archive.h"

#include <cstdlib>
#include <cstring>

namespace Brimlock {

namespace {

// Each value is the index of the pak's first entry in KSVGA.KRO; an entry's index is base plus pak
// slot.
const _PakDirectoryEntry kGraphicsDirectory[] = {
	{"SA02", 0}, {"SA03", 179}, {"SA06", 380}, {"SA08", 459}, {"SA09", 544}, {"SA10", 609},
	{"SA11", 688}, {"SA12", 724}, {"SB02", 815}, {"SB03", 882}, {"SB06", 1001}, {"SB08", 1039},
	{"SB09", 1057}, {"SB10", 1076}, {"SB11", 1099}, {"SB12", 1108}, {"SM02", 1138}, {"SM03", 1180},
	{"SM06", 1234}, {"SM08", 1251}, {"SM09", 1262}, {"SM10", 1271}, {"SM11", 1286}, {"SM12", 1292},
	{"SOBJECT", 1306}, {"S_CURSOR", 1315}, {"S_DEBUG", 1316}, {"S_FONT", 1317}, {"S_PANEL", 1320},
	{nullptr, 0}};

const _PakDirectoryEntry kSoundDirectory[] = {
	{"MUS02", 0}, {"MUS03", 6}, {"MUS06", 23}, {"MUS08", 32}, {"MUS09", 34}, {"MUS10", 38},
	{"MUS11", 41}, {"MUS12", 42}, {"SMP02", 45}, {"SMP03", 113}, {"SMP06", 165}, {"SMP08", 196},
	{"SMP09", 222}, {"SMP10", 244}, {"SMP11", 261}, {"SMP12", 277}, {"SOUNDTST", 305}, {"WUS02", 308},
	{"WUS03", 314}, {"WUS06", 331}, {"WUS08", 340}, {"WUS09", 342}, {"WUS10", 346}, {"WUS11", 349},
	{"WUS12", 350}, {nullptr, 0}};

// Each list ends with -1. getArchiveForType searches graphics, then sound, then language, the
// order in which the constructor adds the archives.
const int16 kGraphicsTypes[] = {0, 1, 2, 4, 6, 7, 8, 9, 10, 11, 14, 17, -1};
const int16 kSoundTypes[] = {12, 13, 18, -1};
const int16 kLanguageTypes[] = {3, 16, 19, -1};

} // namespace

// ---- the loader ----

void BrimlockResourceLoader::setupGraphicsArchive(KroArchive &archive) {
	archive.loadDirectory(kGraphicsDirectory);
	archive.setResourceTypes(kGraphicsTypes);
}

void BrimlockResourceLoader::setupSoundArchive(KroArchive &archive) {
	archive.loadDirectory(kSoundDirectory);
	archive.setResourceTypes(kSoundTypes);
}

void BrimlockResourceLoader::setupLanguageTypes(KroArchive &archive) {
	archive.setResourceTypes(kLanguageTypes);
}

BrimlockResourceLoader::BrimlockResourceLoader(char language) {
	// Each archive goes into _archives before it is opened, so the destructor deletes it along
	// with the others.
	KroArchive *graphics = new KroArchive();
	_archives.push_back(graphics);
	graphics->open("KSVGA.KRO");
	setupGraphicsArchive(*graphics);

	KroArchive *sound = new KroArchive();
	_archives.push_back(sound);
	sound->open("KSOUND.KRO");
	setupSoundArchive(*sound);

	// The language letter picks both files; for example 'X' gives "X_KLANG.KRO" and "X_KLANG.BIN".
	const Common::String archiveName = Common::String::format("%c_KLANG.KRO", language);
	const Common::String directoryName = Common::String::format("%c_KLANG.BIN", language);
	KroArchive *languageArchive = new KroArchive();
	_archives.push_back(languageArchive);
	languageArchive->open(archiveName.c_str());
	// The language directory is a scrambled block whose length word sits at offset 0 of the .BIN
	// file.
	languageArchive->loadDirectory(directoryName.c_str(), 0, true);
	setupLanguageTypes(*languageArchive);
}

// The array's archive pointers become owned by this loader and are deleted in its destructor.
BrimlockResourceLoader::BrimlockResourceLoader(const Common::Array<KroArchive *> &archives) : _archives(archives) {}

BrimlockResourceLoader::~BrimlockResourceLoader() {
	for (KroArchive *archive : _archives)
		delete archive;
}

KroArchive *BrimlockResourceLoader::getArchiveForType(int16 type) {
	for (KroArchive *archive : _archives)
		if (archive->hasResourceType(type))
			return archive;
	error("BrimlockResourceLoader::getArchiveForType() Unknown resource type %d", type);
}

byte *BrimlockResourceLoader::load(const Common::String &pakName, int16 pakSlot, int16 type, uint32 &size) {
	KroArchive *archive = getArchiveForType(type);
	// Example: pak "SA03" with pak slot 2 resolves to graphics entry 179 + 2 = 181.
	const uint index = archive->getPakBaseIndex(pakName) + (uint)(int)pakSlot;
	byte *data = archive->load(index);
	// The size comes from the entry table, which load() has just filled the buffer to.
	size = archive->getSize(index);
	return data;
}

// ---- the cache ----

ResourceManager::ResourceManager(ResourceLoader *loader) : _loader(loader) {}

ResourceManager::~ResourceManager() {
	purge(true);
}

// Every key must match. Because the class is part of the key, one archive entry loaded as two
// classes occupies two slots.
int16 ResourceManager::find(const Common::String &pakName, int16 pakSlot, int16 type, const std::type_info &kind) const {
	for (int16 i = 0; i < kResourceCacheSlotCount; i++) {
		const Slot &slot = _slots[i];
		if (slot.type == type && slot.pakSlot == pakSlot && slot.kind && *slot.kind == kind && slot.pakName == pakName)
			return i;
	}
	return -1;
}

int16 ResourceManager::add(const Common::String &pakName, int16 pakSlot, int16 type, const std::type_info &kind) {
	// With no slot free, purge(false) releases every slot whose count has fallen to zero or which
	// holds no resource. If none qualifies, the loop finds nothing and the call is fatal.
	if (_freeCount == 0)
		purge(false);
	for (int16 i = 0; i < kResourceCacheSlotCount; i++) {
		Slot &slot = _slots[i];
		// A type of -1 marks a free slot; purge writes it and the Slot default has it.
		if (slot.type != -1)
			continue;
		slot.type = type;
		slot.pakName = pakName;
		slot.pakSlot = pakSlot;
		slot.kind = &kind;
		// The first user holds the reference; load() raises the count on later finds.
		slot.refCount = 1;
		_freeCount--;
		return i;
	}
	error("ResourceManager::add() No free slots found for %s slot %d", pakName.c_str(), pakSlot);
}

void ResourceManager::checkDummy(byte *data, uint32 size, const Common::String &pakName, int16 pakSlot) {
	// A resource that is just the five bytes "dummy" is a placeholder; the buffer is freed before
	// the fatal error.
	if (size == 5 && !memcmp(data, "dummy", 5)) {
		free(data);
		error("ResourceManager::load() %s slot %d is an unused 'dummy' placeholder in the game data", pakName.c_str(),
		      pakSlot);
	}
}

BaseResource *ResourceManager::getResource(int16 slot, const std::type_info &kind) const {
	if (!isValid(slot) || !_slots[slot].resource)
		error("ResourceManager::get() Invalid slotIndex %d", slot);
	// Comparing the stored class keeps get<T> from static_casting a resource that was parsed as a
	// different class.
	if (*_slots[slot].kind != kind)
		error("ResourceManager::get() slot %d holds %s slot %d as another resource class", slot,
		      _slots[slot].pakName.c_str(), _slots[slot].pakSlot);
	return _slots[slot].resource;
}

void ResourceManager::unload(int16 slot) {
	if (!isValid(slot))
		error("Invalid slotIndex %d", slot);
	// The count stops at zero, and the resource stays loaded until a purge.
	if (_slots[slot].refCount > 0)
		_slots[slot].refCount--;
}

void ResourceManager::purge(bool all) {
	debug(1, "ResourceManager::purge(%d)", all ? 1 : 0);
	for (Slot &slot : _slots) {
		// A slot whose load failed half-way holds no resource but is freed all the same.
		if (slot.type == -1 || (!all && slot.refCount != 0 && slot.resource))
			continue;
		// When all is false, this is reached only for slots with a count of zero or no resource,
		// so a resource still referenced is never deleted here.
		delete slot.resource;
		slot.resource = nullptr;
		slot.type = -1;
		slot.kind = nullptr;
		slot.refCount = 0;
		_freeCount++;
	}
}

} // namespace Brimlock
