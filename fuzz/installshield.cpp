// InstallShield cabinets. The library reads only real files, so each input
// goes through the header check in memory first; what the check accepts is
// written to a private folder as "data1.cab" and opened, listed and unpacked
// completely by the library. A crash there means the check let through
// something the library cannot read safely.

#include "common/archive.h"
#include "common/fs.h"
#include "common/installshield-archive.h"
#include "common/installshield-header.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

void quiet(const char *) {}

std::string g_folder;

void removeFolder() {
	std::error_code ec;
	std::filesystem::remove_all(g_folder, ec);
}

const std::string &folder() {
	if (g_folder.empty()) {
		std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-fuzz-cab-XXXXXX").string();
		if (!mkdtemp(pattern.data()))
			abort();
		g_folder = pattern;
		atexit(removeFolder);
	}
	return g_folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size > 256 * 1024)
		return 0;
	int version = 0;
	Common::String problem;
	if (!Common::checkInstallShieldHeader(data, size, version, problem))
		return 0;

	const std::string path = folder() + "/data1.cab";
	FILE *file = fopen(path.c_str(), "wb");
	if (!file)
		abort();
	fwrite(data, 1, size, file);
	fclose(file);

	std::unique_ptr<Common::Archive> archive(Common::makeInstallShieldArchive(Common::FSNode(Common::Path(path.c_str()))));
	if (!archive)
		return 0;
	Common::ArchiveMemberList members;
	archive->listMembers(members);
	for (const Common::ArchiveMemberPtr &member : members) {
		std::unique_ptr<Common::SeekableReadStream> stream(member->createReadStream());
		(void)stream;
	}
	return 0;
}
