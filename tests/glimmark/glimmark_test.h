#ifndef TESTS_GLIMMARK_GLIMMARK_TEST_H
#define TESTS_GLIMMARK_GLIMMARK_TEST_H

// Shared by the glimmark tests: fatal-error checks and big-endian fixture building.

#include "common/textconsole.h"
#include "common/types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GlimmarkTest {

using Bytes = std::vector<byte>;

/** Runs `action` and returns the fatal message it raised, or "" when it raised none. */
template<class F>
std::string fatalMessage(F &&action) {
	try {
		action();
	} catch (const Common::FatalError &e) {
		return e.what();
	}
	return std::string();
}

inline void putBE16(Bytes &data, size_t at, uint16 value) {
	data.at(at) = (byte)(value >> 8);
	data.at(at + 1) = (byte)value;
}

inline void putBE32(Bytes &data, size_t at, uint32 value) {
	putBE16(data, at, (uint16)(value >> 16));
	putBE16(data, at + 2, (uint16)value);
}

} // namespace GlimmarkTest

#endif
