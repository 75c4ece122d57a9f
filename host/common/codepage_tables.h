#ifndef COMMON_CODEPAGE_TABLES_H
#define COMMON_CODEPAGE_TABLES_H

// Internal to the code-page converter: the generated single-byte tables.

#include "common/codepage.h"

namespace Common {

struct SingleByteTable {
	CodePage page;
	const uint16 *upperHalf; // 128 code points for bytes 0x80..0xFF; 0xFFFD = undefined
};

extern const SingleByteTable kSingleByteTables[];
extern const size_t kSingleByteTableCount;

} // namespace Common

#endif
