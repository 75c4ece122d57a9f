#ifndef GLIMMARK_STATICRES_SCD_H
#define GLIMMARK_STATICRES_SCD_H

#include "common/types.h"

#include <vector>

namespace Glimmark {

/** Data of the engine itself that the console program kept in its code. */
struct StaticRes_SCD {
	/** Images 0-3 of the boot logo (a big-endian decoded size, then packed data) and its text table. */
	static const std::vector<uint8> &bootSeqData(int index);
	static const int kBootSeqEntries = 5;
	/** Decoded sizes of the four images. */
	static const uint16 kBootImageSizes[4];
	static const int kBootTextLength = 107;

	/** Packs `size` bytes into one block that decodeSCDData unpacks again. */
	static std::vector<uint8> packSCDData(const uint8 *data, uint32 size);
};

} // namespace Glimmark

#endif
