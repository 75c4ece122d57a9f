#ifndef COMMON_INSTALLSHIELD_ARCHIVE_H
#define COMMON_INSTALLSHIELD_ARCHIVE_H

#include "common/archive.h"
#include "common/path.h"
#include "common/types.h"

namespace Common {

class FSNode;

/** The largest member an InstallShield cabinet unpacks (members are unpacked whole, in memory). */
constexpr uint32 kMaxInstallShieldMemberSize = 256u * 1024u * 1024u;

/**
 * An archive over an InstallShield cabinet set ("data1.cab", with "data1.hdr"
 * and further volumes "data2.cab", ... beside it when the set has them;
 * looked up ignoring case). Member paths are the cabinet's directory and file
 * names with '\' turned into '/', looked up ignoring case.
 *
 * `baseName` is found through the search manager. The cabinet library reads
 * only real files: a cabinet that the search manager can reach only as a
 * stream (inside another archive) is copied to a private temporary folder
 * for the archive's lifetime. The cabinet's header is checked completely
 * before the library sees it; a damaged one is refused with a warning naming
 * the file. Members are unpacked whole when opened.
 *
 * Returns null when the file is missing. The caller owns the archive; streams
 * it returns stay valid after it is deleted.
 */
Archive *makeInstallShieldArchive(const Path &baseName);
Archive *makeInstallShieldArchive(const FSNode &baseName);

} // namespace Common

#endif
