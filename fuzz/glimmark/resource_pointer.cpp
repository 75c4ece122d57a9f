// Fuzzes the bounds-checked pointer that every reader of the game's images
// goes through: the input is a module image whose own bytes steer a walk of
// table look-ups, address jumps, reads and writes. Every access either stays
// inside the image or is refused as a fatal error.

#include "common/endian.h"
#include "common/textconsole.h"

#include "resources/resource.h"

#include <cstdlib>
#include <vector>

namespace {

void quiet(const char *) {}

void check(bool condition) {
	if (!condition)
		abort();
}

void walk(Glimmark::ResourcePointer p) {
	for (int step = 0; step < 256; step++) {
		const byte op = p[0];
		p += 1;
		switch (op & 7) {
		case 0:
			p = p.getDataFromTable(p.readIncrSINT16() & 0xFF);
			break;
		case 1:
			p = p.makePtr(p.readUINT32());
			break;
		case 2:
			p = p + p.readIncrSINT16();
			break;
		case 3:
			p.writeUINT16((uint16)(p.readUINT16() + 1));
			p += 2;
			break;
		case 4:
			p.writeUINT32(p.readIncrUINT32() ^ 0x5A5A5A5A);
			break;
		case 5:
			(void)p[(int8)p[0]];
			p += 1;
			break;
		case 6:
			(void)p.readIncrSINT32();
			break;
		default:
			return;
		}
		check(p.pos() < p.size() + 8);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	Common::setFatalErrorHandler(Common::throwFatalError);
	if (size < 1 || size > 0x100000)
		return 0;
	std::vector<byte> image(data, data + size);
	Glimmark::MemMapping::initMapping(image[0] & 1);
	try {
		Glimmark::ResourcePointer p(image.data(), (uint32)image.size(), 0, Glimmark::MemMapping::MEM_MODULE_LOCATION,
		                            false);
		walk(p);
	} catch (const Common::FatalError &) {
		// Damaged data is refused; that is the expected outcome.
	}
	return 0;
}
