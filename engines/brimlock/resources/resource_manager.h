#ifndef BRIMLOCK_RESOURCES_RESOURCE_MANAGER_H
#define BRIMLOCK_RESOURCES_RESOURCE_MANAGER_H

#include "common/array.h"
#include "common/memstream.h"
#include "common/str.h"
#include "common/textconsole.h"

#include "resources/base_resource.h"

#include <typeinfo>

namespace Brimlock {

class KroArchive;

/** The source of a resource's raw bytes. */
class ResourceLoader {
public:
	virtual ~ResourceLoader() {}
	/** A new buffer (freed by the caller with free()) with the bytes; `size` gets their count. */
	virtual byte *load(const Common::String &pakName, int16 pakSlot, int16 type, uint32 &size) = 0;
};

/** The game's three archives, chosen by resource type. */
class BrimlockResourceLoader : public ResourceLoader {
public:
	/** Opens "KSVGA.KRO", "KSOUND.KRO" and the language archive with its scrambled directory. */
	explicit BrimlockResourceLoader(char language);
	/** Takes three archives already opened (graphics, sound, language), with their directories. */
	explicit BrimlockResourceLoader(const Common::Array<KroArchive *> &archives);
	~BrimlockResourceLoader() override;
	BrimlockResourceLoader(const BrimlockResourceLoader &) = delete;
	BrimlockResourceLoader &operator=(const BrimlockResourceLoader &) = delete;

	byte *load(const Common::String &pakName, int16 pakSlot, int16 type, uint32 &size) override;

	/** Gives each archive its built-in directory (the first two) and its type list. */
	static void setupGraphicsArchive(KroArchive &archive);
	static void setupSoundArchive(KroArchive &archive);
	static void setupLanguageTypes(KroArchive &archive);

private:
	Common::Array<KroArchive *> _archives;
	KroArchive *getArchiveForType(int16 type);
};

const int kResourceCacheSlotCount = 100;

/**
 * The cache of parsed resources: 100 reference-counted slots. A slot keeps the
 * class its resource was loaded as, so one entry asked for as two classes
 * takes two slots and no slot is ever read as another class.
 */
class ResourceManager {
public:
	explicit ResourceManager(ResourceLoader *loader);
	~ResourceManager();
	ResourceManager(const ResourceManager &) = delete;
	ResourceManager &operator=(const ResourceManager &) = delete;

	template<class T>
	int16 load(const Common::String &pakName, int16 pakSlot, int16 type) {
		int16 slot = find(pakName, pakSlot, type, typeid(T));
		if (slot >= 0) {
			_slots[slot].refCount++;
			return slot;
		}
		slot = add(pakName, pakSlot, type, typeid(T));
		uint32 size = 0;
		byte *data = _loader->load(pakName, pakSlot, type, size);
		checkDummy(data, size, pakName, pakSlot);
		Common::MemoryReadStream stream(data, size, Common::DisposeAfterUse::YES);
		T *resource = new T();
		_slots[slot].resource = resource;
		resource->load(stream);
		return slot;
	}

	/** The resource of `slot` as the class it was loaded as; any other request is fatal. */
	template<class T>
	T *get(int16 slot) const {
		BaseResource *resource = getResource(slot, typeid(T));
		return static_cast<T *>(resource);
	}

	int16 find(const Common::String &pakName, int16 pakSlot, int16 type, const std::type_info &kind) const;
	void unload(int16 slot);
	void purge(bool all);

	int getRefCount(int16 slot) const { return isValid(slot) ? _slots[slot].refCount : 0; }
	bool isLoaded(int16 slot) const { return isValid(slot) && _slots[slot].resource != nullptr; }
	int getFreeCount() const { return _freeCount; }
	/** The pak name and pak slot a cache slot was loaded from (empty and -1 outside the cache). */
	Common::String getPakName(int16 slot) const { return isValid(slot) ? _slots[slot].pakName : Common::String(); }
	int16 getPakSlot(int16 slot) const { return isValid(slot) ? _slots[slot].pakSlot : -1; }
	/** The resource type a cache slot was loaded as (-1 outside the cache). */
	int16 getType(int16 slot) const { return isValid(slot) ? _slots[slot].type : -1; }

private:
	struct Slot {
		int16 type = -1;
		int32 refCount = 0;
		Common::String pakName;
		int16 pakSlot = -1;
		const std::type_info *kind = nullptr;
		BaseResource *resource = nullptr;
	};

	Slot _slots[kResourceCacheSlotCount];
	ResourceLoader *_loader;
	int16 _freeCount = kResourceCacheSlotCount;

	static bool isValid(int16 slot) { return slot >= 0 && slot < kResourceCacheSlotCount; }
	int16 add(const Common::String &pakName, int16 pakSlot, int16 type, const std::type_info &kind);
	BaseResource *getResource(int16 slot, const std::type_info &kind) const;
	static void checkDummy(byte *data, uint32 size, const Common::String &pakName, int16 pakSlot);
};

} // namespace Brimlock

#endif
