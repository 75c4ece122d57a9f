#ifndef VELMORA_IMAGE_TRANSLATION_H
#define VELMORA_IMAGE_TRANSLATION_H

#include "common/array.h"
#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/memcache-archive.h"
#include "common/path.h"
#include "common/str.h"
#include "common/types.h"

#include "chunk_archive.h"

namespace Common {
class SeekableReadStream;
}

namespace Velmora {

/**
 * Chunk archives of the first game with some pictures replaced by English
 * versions from velmora.dat. Put in the search set in front of the game's
 * files, it answers for each archive its index lists with a whole rebuilt
 * copy of the game's own file; any mismatch or damage falls back to the
 * game's file (the member is then reported missing here).
 */
class ImageTranslationArchive : public Common::MemcachingCaseInsensitiveArchive {
public:
	static const char *const kIndexFile; ///< "grumlets.en.idx"
	static const uint32 kArchiveEntries = 40;
	static const uint8 kNoPaletteChunk = 255;

	enum OverlayMode {
		kModeBlockList = 0, ///< replaces a block-list picture drawn on the 1024 x 480 scene
		kModePixels = 1,    ///< replaces a plain w x h pixel chunk
		kModePalette = 2    ///< replaces a 768-byte 6-bit palette chunk
	};

	struct Overlay {
		Common::String archiveName; ///< "RESOURCE." + extension
		Common::String imagePath;   ///< "images/<ext>-<n>" in lower case, no file extension
		uint8 chunk = 0;
		uint32 mode = 0;
		uint8 paletteChunk = kNoPaletteChunk;
		uint16 x = 0;
		uint16 y = 0;
	};

	/** `source` (the opened velmora.dat) is not owned and must outlive this archive. */
	explicit ImageTranslationArchive(Common::Archive *source);
	~ImageTranslationArchive() override;

	/** Reads the index; false when it is damaged or was made for another `textResourcePath`. */
	bool load(const Common::Path &textResourcePath);

	bool hasFile(const Common::Path &path) const override;
	int listMembers(Common::ArchiveMemberList &list) const override;
	Common::ArchiveMemberPtr getMember(const Common::Path &path) const override;
	Common::SharedArchiveContents readContentsForPath(const Common::Path &path) const override;

	/** Chunk `chunk` of the game's archive: listed, inside the stream, read whole. */
	bool readOriginalChunk(Common::SeekableReadStream &stream, const ResourceChunkTable &table, uint32 chunk,
	                       Common::Array<byte> &out) const;
	/** Rewrites one chunk (the game's bytes in `chunkData` on entry) with one overlay. */
	bool applyImage(const Overlay &overlay, Common::SeekableReadStream &stream, const ResourceChunkTable &table,
	                Common::Array<byte> &chunkData) const;
	/** Re-indexes `pixels` from the 6-bit game palette to the picture's 256 x 3 RGB palette. */
	void remapPalette(Common::Array<byte> &pixels, const Common::Array<byte> &gamePalette,
	                  const byte *pictureRgb) const;

	const Common::Array<Overlay> &overlays() const { return _overlays; }
	/** The MD5 text the index gives for `archiveName`, or "" when it is not listed. */
	Common::String archiveMd5(const Common::String &archiveName) const;

private:
	typedef Common::HashMap<Common::String, Common::String, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo>
		Md5Map;

	bool readIndex(Common::SeekableReadStream &index, const Common::Path &textResourcePath);
	bool readMemberBytes(const Common::String &name, Common::Array<byte> &out) const;

	Common::Archive *_source;
	Md5Map _archiveMd5;
	Common::Array<Overlay> _overlays;
};

} // namespace Velmora

#endif
