#ifndef ENGINE_SAVE_HEADER_H
#define ENGINE_SAVE_HEADER_H

#include "common/str.h"
#include "common/types.h"

namespace Common {
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Graphics {
struct Surface;
} // namespace Graphics

// The extended save header: what the launcher's save list shows about a save
// (description, date, play time, thumbnail) without understanding the engine's
// own data.
//
// It is appended after the engine's payload, so an engine that writes its own
// file can still add it at the end, and every save looks the same whoever wrote
// it. All numbers little-endian:
//
//   [engine payload, N bytes]
//   "HSAV" | uint8 version 1 | uint16 len + UTF-8 description | uint16 year
//     | uint8 month (1-12) | uint8 day (1-31) | uint8 hour (0-23) | uint8 minute (0-59)
//     | uint32 play time (ms) | uint8 autosave (0/1) | uint8 has-thumbnail (0/1)
//     | [thumbnail block, see graphics/thumbnail.h]
//   uint32 N | "HSAV"
//
// The trailer makes the header findable from the end; the header must end
// exactly where the trailer starts, which catches most damage.

constexpr uint32 kSavegameHeaderTag = MKTAG('H', 'S', 'A', 'V');
constexpr uint8 kSavegameHeaderVersion = 1;
/** Bytes of the trailer (uint32 N + "HSAV"). */
constexpr uint32 kSavegameTrailerSize = 8;
/** Bytes of a header with an empty description and no thumbnail. */
constexpr uint32 kSavegameHeaderMinSize = 19;

/**
 * The fields of an extended save header. Owns its thumbnail: the destructor
 * frees it, takeThumbnail() hands it over.
 */
struct ExtendedSavegameHeader {
	/** UTF-8 text. */
	Common::String description;
	uint16 year = 0;
	uint8 month = 0;
	uint8 day = 0;
	uint8 hour = 0;
	uint8 minute = 0;
	/** Play time in milliseconds. */
	uint32 playtime = 0;
	bool isAutosave = false;
	/** RGB565 thumbnail, or null when the save has none or it was skipped. */
	Graphics::Surface *thumbnail = nullptr;
	/** Where the header starts: the size of the engine payload before it. */
	uint32 payloadSize = 0;

	ExtendedSavegameHeader() = default;
	~ExtendedSavegameHeader();
	ExtendedSavegameHeader(const ExtendedSavegameHeader &) = delete;
	ExtendedSavegameHeader &operator=(const ExtendedSavegameHeader &) = delete;
	ExtendedSavegameHeader(ExtendedSavegameHeader &&other) noexcept;
	ExtendedSavegameHeader &operator=(ExtendedSavegameHeader &&other) noexcept;

	/** The thumbnail, now owned by the caller (the header keeps null). */
	Graphics::Surface *takeThumbnail();
	/** Sets year, month, day, hour and minute from the system clock. */
	void setCurrentDateTime();
};

/**
 * Finds and reads the header of a save file. With `skipThumbnail` the
 * thumbnail block is checked but not decoded. A save without a header, or with
 * a damaged one, is refused with a warning: false, `header` left as it was.
 * The stream position is kept either way.
 */
bool readExtendedSavegameHeader(Common::SeekableReadStream *in, ExtendedSavegameHeader *header, bool skipThumbnail = true);

/**
 * Appends header and trailer at the end of what `out` holds (a seekable stream
 * is moved to its end first); N is that end. `payloadSize` in `header` is
 * ignored. The thumbnail written is `thumbnail` (any format but CLUT8), none when null.
 * False when the stream failed.
 */
bool writeExtendedSavegameHeader(Common::WriteStream *out, const ExtendedSavegameHeader &header, const Graphics::Surface *thumbnail);

#endif
