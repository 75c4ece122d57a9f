#ifndef TESTS_HOST_IMAGE_TEST_SUPPORT_H
#define TESTS_HOST_IMAGE_TEST_SUPPORT_H

// Shared by the picture decoder tests: a byte writer for building files.

#include "common/textconsole.h"
#include "common/types.h"

#include <string>
#include <vector>

namespace ImageTest {

/** Appends values in a chosen byte order. */
struct Bytes {
	std::vector<byte> data;

	size_t size() const { return data.size(); }
	void u8(uint32 v) { data.push_back((byte)v); }
	void u16le(uint32 v) {
		u8(v);
		u8(v >> 8);
	}
	void u32le(uint32 v) {
		u16le(v);
		u16le(v >> 16);
	}
	void u16be(uint32 v) {
		u8(v >> 8);
		u8(v);
	}
	void u32be(uint32 v) {
		u16be(v >> 16);
		u16be(v);
	}
	void append(const std::vector<byte> &more) { data.insert(data.end(), more.begin(), more.end()); }
	void zeros(size_t n) { data.insert(data.end(), n, 0); }
};

} // namespace ImageTest

#endif
