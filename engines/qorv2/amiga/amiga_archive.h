#ifndef QORV2_AMIGA_AMIGA_ARCHIVE_H
#define QORV2_AMIGA_AMIGA_ARCHIVE_H

// The Amiga release's archive: the directory "Mdir" over the data volumes
// "DataA", "DataB" ..., served as ordinary archive members with PowerPacker
// payloads unpacked, plus the loose "Info" and "PREF" files.

#include "common/archive.h"
#include "common/array.h"
#include "common/file.h"
#include "common/hashmap.h"
#include "common/mutex.h"
#include "common/path.h"
#include "common/ptr.h"
#include "common/str.h"
#include "common/types.h"

namespace Qorv2 {

enum AmigaResourceType : uint16 {
	kAmigaUnknown = 0,
	kAmigaScene = 0x4D4D,       ///< MM: MXMM scene record
	kAmigaFont = 0x4646,        ///< FF: MXFF font
	kAmigaObject = 0x4F4F,      ///< OO: MXOO object resource
	kAmigaObjectSound = 0x4F53  ///< OS: MXOS sound sample
};

/** The start-up settings of the loose "Info" file and the menu mode of "PREF". */
struct AmigaInfo {
	uint16 cursorObjects[5] = {};
	uint16 fixedCursorObject = 0;
	uint16 uiColors[16] = {};
	uint16 pens[13] = {};
	byte menuMode = 2;
	bool menuModeFlag = true;
	uint16 startScene = 0;
	bool loaded = false;
};

struct AmigaDirEntry {
	AmigaResourceType type = kAmigaUnknown;
	uint16 number = 0;
	uint16 volume = 0;
	uint32 offset = 0;
};

class Qorv2AmigaArchive : public Common::Archive {
public:
	struct Entry {
		AmigaResourceType type = kAmigaUnknown;
		uint16 number = 0;
		uint16 volume = 0; ///< 0xFFFF: the loose "Info" file
		uint32 offset = 0;
		uint32 size = 0;
		Common::String name;
	};

	struct Volume {
		Common::String fileName;
		Common::SharedPtr<Common::File> file;
		uint32 size = 0;
	};

	Qorv2AmigaArchive();
	~Qorv2AmigaArchive() override;

	bool hasFile(const Common::Path &path) const override;
	int listMembers(Common::ArchiveMemberList &list) const override;
	Common::ArchiveMemberPtr getMember(const Common::Path &path) const override;
	Common::SeekableReadStream *createReadStreamForMember(const Common::Path &path) const override;

	bool open();
	void close();

	bool hasResource(AmigaResourceType type, uint16 number) const;
	Common::SeekableReadStream *createReadStreamForResource(AmigaResourceType type, uint16 number) const;
	Common::SeekableReadStream *createSceneTableStream() const;

	/** "MM_0040" and the like: the type and number of a member name. */
	static bool parseResourceName(const Common::String &name, AmigaResourceType &type, uint16 &number);
	/** The member name of a resource ("%s_%04u", "??" for an unknown type). */
	static Common::String resourceName(AmigaResourceType type, uint16 number);
	/** The two letters of a type, "??" for an unknown one. */
	static const char *typeName(AmigaResourceType type);

	/** The unpacked bytes of a "PP20" stream in a malloc buffer (free() it), or null. */
	static byte *decompressPP20(const byte *data, uint32 size, uint32 &outSize);
	/** The pixel values of a simple (one-image) object resource. */
	static bool decodePlanarSprite(const byte *data, uint32 size, uint16 &width, uint16 &height,
	                               Common::Array<byte> &out);

	uint16 _sceneCount = 0;
	uint16 _memberCount = 0;
	uint32 _sceneTableSize = 0;
	uint32 _sceneTableOffset = 14;
	AmigaInfo _info;

private:
	bool loadMdir();
	bool openVolume(uint16 volume);
	Common::SeekableReadStream *readAndDecompressEntry(const Entry &entry) const;
	bool loadInfo();
	bool loadPrefMenuMode();

	Common::HashMap<Common::Path, Entry, Common::Path::IgnoreCase_Hash, Common::Path::IgnoreCase_EqualTo> _entries;
	Common::Array<Volume> _volumes;
	mutable Common::Mutex _mutex;
};

} // namespace Qorv2

#endif
