// ZIP archives from memory: whatever libzip accepts is listed and every member
// read whole; a member that can be opened must have exactly its declared size.

#include "common/archive.h"
#include "common/memstream.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "common/zip-archive.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void quiet(const char *) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size > 1024 * 1024)
		return 0;
	byte *copy = (byte *)malloc(size ? size : 1);
	if (size)
		memcpy(copy, data, size);
	std::unique_ptr<Common::Archive> zip(Common::makeZipArchive(
	    new Common::MemoryReadStream(copy, (uint32)size, Common::DisposeAfterUse::YES), size % 2 == 1));
	if (!zip)
		return 0;
	Common::ArchiveMemberList members;
	zip->listMembers(members);
	for (const Common::ArchiveMemberPtr &member : members) {
		if (!zip->hasFile(member->getPathInArchive()))
			abort();
		std::unique_ptr<Common::SeekableReadStream> stream(member->createReadStream());
		if (!stream)
			continue;
		std::unique_ptr<byte[]> buffer(new byte[(size_t)stream->size() + 1]);
		if (stream->read(buffer.get(), (uint32)stream->size()) != (uint32)stream->size())
			abort();
	}
	return 0;
}
