#ifndef TESTS_SUPPORT_CASE_NAMES_H
#define TESTS_SUPPORT_CASE_NAMES_H

// Names for the cases of parameterised tests, so that a failing case reads as
// "Cases/DamagedFile/TruncatedHeader" rather than as a dump of its bytes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace TestSupport {

/// `text` as a test name: every character other than a letter, a digit or '_'
/// becomes '_'; an empty text becomes "empty".
inline std::string testName(std::string_view text) {
	if (text.empty())
		return "empty";
	std::string name(text);
	for (char &ch : name) {
		const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
		if (!letter && !(ch >= '0' && ch <= '9'))
			ch = '_';
	}
	return name;
}

/// `text` as a test name, signs and blanks spelled out: "+1.5" is "plus_1_dot_5", " 3"
/// is "space_3", "" is "empty".
inline std::string spelledName(std::string_view text) {
	if (text.empty())
		return "empty";
	std::string name;
	for (char ch : text) {
		const char *word = nullptr;
		switch (ch) {
		case '-': word = "minus"; break;
		case '+': word = "plus"; break;
		case '.': word = "dot"; break;
		case ' ': word = "space"; break;
		case '*': word = "star"; break;
		case '?': word = "any"; break;
		case '#': word = "hash"; break;
		case '/': word = "slash"; break;
		case '\\': word = "backslash"; break;
		case '|': word = "bar"; break;
		default: break;
		}
		if (word)
			name += (name.empty() || name.back() == '_' ? "" : "_") + std::string(word) + "_";
		else
			name += ch;
	}
	if (name.back() == '_')
		name.pop_back();
	return testName(name);
}

/// A name generator for cases that carry a `name` field.
struct CaseName {
	template<typename Case>
	std::string operator()(const testing::TestParamInfo<Case> &info) const {
		return testName(info.param.name);
	}
};

/// `value` in a test name: "12", or "minus12" below zero.
inline std::string numberName(long long value) {
	return value < 0 ? "minus" + std::to_string(-value) : std::to_string(value);
}

/// A name generator from a function of the case: `nameBy([](const Case &c) { return ...; })`.
/// The function's text goes through testName().
template<typename Fn>
auto nameBy(Fn fn) {
	return [fn](const auto &info) { return testName(fn(info.param)); };
}

/// A name generator for plain numbers: "<prefix>_<value>".
struct NumberName {
	const char *prefix;

	template<typename Number>
	std::string operator()(const testing::TestParamInfo<Number> &info) const {
		return std::string(prefix) + "_" + numberName(static_cast<long long>(info.param));
	}
};

} // namespace TestSupport

#endif
