#ifndef COMMON_ENGINE_DATA_H
#define COMMON_ENGINE_DATA_H

#include "common/array.h"
#include "common/path.h"
#include "common/str.h"

namespace Common {

class U32String;

/** The name under which load_engine_data registers the data in SearchMan. */
extern const char *const kEngineDataArchiveName;

/**
 * Folders searched for engine data files after the search manager, in order
 * (the launcher sets the plug-in folder and the host data folder).
 */
void setEngineDataPaths(const Array<Path> &paths);
const Array<Path> &getEngineDataPaths();

/**
 * Opens an engine data file: a ZIP archive called `filename`, found through
 * the search manager or in one of the engine data folders, whose subtree
 * `<directory>/` holds the data and `<directory>/version.dat` the text
 * "major.minor", which must equal `major` and `minor`.
 *
 * On success, with `addToSearchMan`, the subtree (with the `<directory>/`
 * prefix stripped) replaces whatever was registered in SearchMan as "data"
 * (priority 0, owned by SearchMan). On failure `errorMessage` says why:
 * "Unable to locate the '%s' engine data file.", "The '%s' engine data file
 * is corrupt." or "Incorrect version of the '%s' engine data file found.
 * Expected %d.%d but got %d.%d.".
 */
bool load_engine_data(const String &filename, const String &directory, int major, int minor, U32String &errorMessage,
                      bool addToSearchMan = true);

} // namespace Common

#endif
