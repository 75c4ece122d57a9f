#ifndef COMMON_ZIP_ARCHIVE_H
#define COMMON_ZIP_ARCHIVE_H

#include "common/archive.h"
#include "common/path.h"
#include "common/types.h"

namespace Common {

class FSNode;
class SeekableReadStream;

/** The largest ZIP file read into memory. */
constexpr uint32 kMaxZipArchiveSize = 1024u * 1024u * 1024u;
/** The largest member a ZIP archive unpacks (members are unpacked whole, in memory). */
constexpr uint32 kMaxZipMemberSize = 256u * 1024u * 1024u;

/**
 * An archive over a ZIP file, read whole into memory. Member paths use '/'
 * and are looked up ignoring case; with `flattenTree` every file is known by
 * its bare name (the first of several equal names wins) and the folders
 * vanish. Stored, deflated and bzip2 members are read.
 *
 * A member is unpacked completely when it is opened (compressed data cannot
 * seek), and is refused with a warning when it is larger than
 * kMaxZipMemberSize or its data do not match its declared size and checksum.
 *
 * Returns null when the file is missing, and null with a warning naming it
 * when it is not a readable ZIP archive. The caller owns the archive; streams
 * it returns stay valid after it is deleted.
 */
Archive *makeZipArchive(const Path &name, bool flattenTree = false);
Archive *makeZipArchive(const FSNode &node, bool flattenTree = false);
/** Takes `stream` (deleted before returning) and reads it whole, from its start. */
Archive *makeZipArchive(SeekableReadStream *stream, bool flattenTree = false);

} // namespace Common

#endif
