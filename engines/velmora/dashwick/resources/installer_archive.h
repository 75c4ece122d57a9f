#ifndef VELMORA_DASHWICK_RESOURCES_INSTALLER_ARCHIVE_H
#define VELMORA_DASHWICK_RESOURCES_INSTALLER_ARCHIVE_H

namespace Common {
class Archive;
class FSNode;
} // namespace Common

namespace Velmora {

/**
 * The game files of an uninstalled full-game disc: "RESOURCE.003" and
 * "RESOURCE.004" are the loose "data2.ps" and "data3.ps", everything else
 * comes out of the installer cabinet "data1.cab". Null when the folder holds
 * no "data2.ps" file or no readable cabinet. The caller owns the archive.
 */
Common::Archive *makeDashwickInstallerArchive(const Common::FSNode &folder);

} // namespace Velmora

#endif
