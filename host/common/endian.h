/*
 * Reads and writes 16-, 24-, 32- and 64-bit integers byte by byte in a stated byte order, and
 * swaps byte order for the FROM_/TO_ macros. Because every value is built from single bytes,
 * alignment and host order never matter for the READ_/WRITE_ functions.
 */
#ifndef COMMON_ENDIAN_H
#define COMMON_ENDIAN_H

#include "common/types.h"

// Values assembled from bytes in an explicit byte order. Callers check the
// bounds; these never cast a pointer to a wider type.

inline uint16 READ_LE_UINT16(const void *ptr) {
	// Bytes 0x34 0x12 read little-endian give 0x1234, and big-endian give 0x3412.
	const byte *b = (const byte *)ptr;
	return (uint16)(b[0] | (b[1] << 8));
}
inline uint16 READ_BE_UINT16(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return (uint16)((b[0] << 8) | b[1]);
}
inline uint32 READ_LE_UINT24(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return (uint32)b[0] | ((uint32)b[1] << 8) | ((uint32)b[2] << 16);
}
inline uint32 READ_BE_UINT24(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return ((uint32)b[0] << 16) | ((uint32)b[1] << 8) | (uint32)b[2];
}
// Each byte is widened to uint32 before shifting, so b[3] << 24 never shifts into the sign bit of
// an int. Bytes 01 02 03 04 give 0x04030201 here and 0x01020304 big-endian.
inline uint32 READ_LE_UINT32(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return (uint32)b[0] | ((uint32)b[1] << 8) | ((uint32)b[2] << 16) | ((uint32)b[3] << 24);
}
inline uint32 READ_BE_UINT32(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return ((uint32)b[0] << 24) | ((uint32)b[1] << 16) | ((uint32)b[2] << 8) | (uint32)b[3];
}
inline uint64 READ_LE_UINT64(const void *ptr) {
	const byte *b = (const byte *)ptr;
	// Built from two 32-bit halves; the little-endian form takes the low half from the first four
	// bytes.
	return (uint64)READ_LE_UINT32(b) | ((uint64)READ_LE_UINT32(b + 4) << 32);
}
inline uint64 READ_BE_UINT64(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return ((uint64)READ_BE_UINT32(b) << 32) | (uint64)READ_BE_UINT32(b + 4);
}
// The signed forms reinterpret the unsigned bits, so bytes FF FF read as -1.
inline int16 READ_LE_INT16(const void *ptr) { return (int16)READ_LE_UINT16(ptr); }
inline int16 READ_BE_INT16(const void *ptr) { return (int16)READ_BE_UINT16(ptr); }
inline int32 READ_LE_INT32(const void *ptr) { return (int32)READ_LE_UINT32(ptr); }
inline int32 READ_BE_INT32(const void *ptr) { return (int32)READ_BE_UINT32(ptr); }

// The WRITE_ functions mirror the READ_ ones, so writing a value and reading it back in the same
// order returns it unchanged.
inline void WRITE_LE_UINT16(void *ptr, uint16 v) {
	byte *b = (byte *)ptr;
	b[0] = (byte)v;
	b[1] = (byte)(v >> 8);
}
inline void WRITE_BE_UINT16(void *ptr, uint16 v) {
	byte *b = (byte *)ptr;
	b[0] = (byte)(v >> 8);
	b[1] = (byte)v;
}
inline void WRITE_LE_UINT32(void *ptr, uint32 v) {
	byte *b = (byte *)ptr;
	b[0] = (byte)v;
	b[1] = (byte)(v >> 8);
	b[2] = (byte)(v >> 16);
	b[3] = (byte)(v >> 24);
}
inline void WRITE_BE_UINT32(void *ptr, uint32 v) {
	byte *b = (byte *)ptr;
	b[0] = (byte)(v >> 24);
	b[1] = (byte)(v >> 16);
	b[2] = (byte)(v >> 8);
	b[3] = (byte)v;
}

inline uint16 SWAP_BYTES_16(uint16 a) { return (uint16)((a >> 8) | (a << 8)); }
// Each byte is masked into its mirrored position: 0x12345678 becomes 0x78563412.
inline uint32 SWAP_BYTES_32(uint32 a) {
	return ((a >> 24) & 0xFF) | ((a >> 8) & 0xFF00) | ((a << 8) & 0xFF0000) | (a << 24);
}

// Host order is little-endian on every target we build for.
#define FROM_LE_16(a) ((uint16)(a))
#define FROM_LE_32(a) ((uint32)(a))
#define TO_LE_16(a) ((uint16)(a))
#define TO_LE_32(a) ((uint32)(a))
// Big-endian conversions always swap, since the little-endian macros above are plain casts.
#define FROM_BE_16(a) SWAP_BYTES_16(a)
#define FROM_BE_32(a) SWAP_BYTES_32(a)
#define TO_BE_16(a) SWAP_BYTES_16(a)
#define TO_BE_32(a) SWAP_BYTES_32(a)

#endif
