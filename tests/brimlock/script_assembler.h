#ifndef TESTS_BRIMLOCK_SCRIPT_ASSEMBLER_H
#define TESTS_BRIMLOCK_SCRIPT_ASSEMBLER_H

// A small assembler for brimlock script programs: words, expressions and
// strings, and the program resource (script offset table, then the code).

#include "fixtures.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace BrimlockTest {

/** Code words of one script. */
struct Code {
	std::vector<uint16_t> words;

	Code &w(std::initializer_list<int> list) {
		for (int v : list)
			words.push_back((uint16_t)v);
		return *this;
	}
	Code &add(const Code &other) {
		words.insert(words.end(), other.words.begin(), other.words.end());
		return *this;
	}
	/** A string operand: the bytes, the NUL and a pad byte when the count is odd. */
	Code &str(const std::string &text) {
		std::string bytes = text + '\0';
		if (bytes.size() & 1)
			bytes += '\0';
		for (size_t i = 0; i < bytes.size(); i += 2)
			words.push_back((uint16_t)((uint8_t)bytes[i] | (uint8_t)bytes[i + 1] << 8));
		return *this;
	}
};

namespace Op {
inline Code k(int value) { return Code().w({0x14, value}); }
inline Code global(int index) { return Code().w({0x05, index}); }
inline Code binary(int opcode, const Code &a, const Code &b) { return Code().w({opcode}).add(a).add(b); }
inline Code unary(int opcode, const Code &a) { return Code().w({opcode}).add(a); }
inline Code setGlobal(int index, const Code &value) { return Code().w({0x19, index}).add(value); }
inline Code sleep(int ticks) { return unary(0x16, k(ticks)); }
inline Code stopSelf(int script) { return unary(0x1F, k(script)); }
} // namespace Op

/** A program resource: the word offsets of each script from the resource start, then the code. */
inline Bytes buildScriptProgram(const std::vector<Code> &scripts) {
	Writer w;
	uint32_t at = (uint32_t)scripts.size();
	for (const Code &s : scripts) {
		w.u16(at);
		at += (uint32_t)s.words.size();
	}
	for (const Code &s : scripts)
		for (uint16_t word : s.words)
			w.u16(word);
	return w.bytes;
}

} // namespace BrimlockTest

#endif
