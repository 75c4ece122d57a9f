#ifndef COMMON_INSTALLSHIELD_HEADER_H
#define COMMON_INSTALLSHIELD_HEADER_H

#include "common/str.h"
#include "common/types.h"

#include <cstddef>

namespace Common {

/**
 * Checks an InstallShield cabinet header (a ".hdr" file, or a ".cab" that
 * carries its own header) before the cabinet library reads it. The library
 * follows the header's offsets without bounds checks, walks its linked lists
 * without loop checks and aborts on some counts, so everything it will read
 * is checked here: the common header and version, the cabinet descriptor,
 * the file table, every directory name, every file descriptor, the names of
 * the valid files, chains of linked files, and the file group and component
 * lists with their descriptors and names.
 *
 * On success `majorVersion` is the layout version the header was checked for
 * (read from the header, or `forcedVersion` when that is not negative); the
 * cabinet must then be opened with exactly that version forced. On failure
 * `problem` says what is wrong and where.
 */
bool checkInstallShieldHeader(const byte *data, size_t size, int &majorVersion, String &problem,
                              int forcedVersion = -1);

} // namespace Common

#endif
