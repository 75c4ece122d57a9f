// Fuzzes the archive and its pak directory: the input's first four bytes give
// the length of a scrambled directory file that follows; the rest is a ".KRO"
// archive. Damaged data may be refused through error(), never read outside.

#include "resources/kro_archive.h"

#include "brimlock_fuzz.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	BrimlockFuzz::setUp();
	if (size < 4 || size > (1u << 24))
		return 0;
	const uint32 directorySize = data[0] | data[1] << 8 | data[2] << 16 | (uint32)data[3] << 24;
	if (directorySize > size - 4)
		return 0;
	const uint8_t *directory = data + 4;
	const uint8_t *archiveData = directory + directorySize;
	const size_t archiveSize = size - 4 - directorySize;

	Brimlock::KroArchive archive;
	try {
		std::unique_ptr<Common::MemoryReadStream> dir(BrimlockFuzz::copyStream(directory, directorySize));
		archive.loadDirectory(*dir, "E_KLANG.BIN", 0, true);
	} catch (const Common::FatalError &) {
	}
	try {
		archive.open(BrimlockFuzz::copyStream(archiveData, archiveSize), "E_KLANG.KRO");
	} catch (const Common::FatalError &) {
		return 0;
	}
	for (uint i = 0; i < archive.getEntryCount() && i < 64; i++) {
		try {
			byte *entry = archive.load(i);
			BrimlockFuzz::check(archive.getSize(i) <= (uint64)archiveSize * 1032 + 64);
			free(entry);
		} catch (const Common::FatalError &) {
		}
	}
	for (const Brimlock::PakDirectoryEntry &row : archive.getDirectory())
		BrimlockFuzz::check(row.pakName.size() <= 8);
	return 0;
}
