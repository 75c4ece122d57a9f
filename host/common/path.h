#ifndef COMMON_PATH_H
#define COMMON_PATH_H

#include "common/array.h"
#include "common/hash.h"
#include "common/str.h"

namespace Common {

/**
 * A '/'-separated path: a member path inside an archive, a name on the search
 * path, or a real file-system path.
 *
 * A string that starts with '|' is an encoded path (as games and data files
 * spell them): the '|' is dropped and the rest is '/'-separated.
 *
 * Paths are kept in a canonical spelling so that == and the hashes agree with
 * what a reader means: runs of separators collapse to one and a trailing
 * separator is dropped ("a//b/" is "a/b"); a leading '/' (an absolute
 * file-system path) is kept. Case is kept; == is exact and case-sensitive,
 * equalsIgnoreCase and the IgnoreCase_* functors fold ASCII letters.
 */
class Path {
public:
	Path() {}
	Path(const char *str, char separator = '/');
	Path(const String &str, char separator = '/');
	Path(const Path &) = default;
	Path(Path &&) noexcept = default;
	Path &operator=(const Path &) = default;
	Path &operator=(Path &&) noexcept = default;

	/** The path with `separator` between components. */
	String toString(char separator = '/') const;
	bool empty() const { return _str.empty(); }
	bool isAbsolute() const { return _str.hasPrefix("/"); }

	/** The last component ("c" for "a/b/c"); empty for "" and "/". */
	String baseName() const;
	/** Everything before the last component ("a/b" for "a/b/c", "" for "c", "/" for "/c"). */
	Path getParent() const;

	/** `other` below this path; either side may be empty. */
	Path join(const Path &other) const;
	Path &joinInPlace(const Path &other);
	/** One more component (a '/' inside `component` separates further components). */
	Path appendComponent(const String &component) const;
	/** Plain text appended to the last component ("file" + ".bak"). */
	Path append(const String &text) const;
	Path &appendInPlace(const String &text);

	/** The components in order; a leading '/' gives no empty first component. */
	Array<String> splitComponents() const;
	static Path joinComponents(const Array<String> &components);

	/** Also drops "." components ("./a/./b" is "a/b"); ".." is left alone. */
	Path normalize() const;

	bool operator==(const Path &other) const { return _str == other._str; }
	bool operator!=(const Path &other) const { return !(_str == other._str); }
	bool operator<(const Path &other) const { return _str < other._str; }
	bool equalsIgnoreCase(const Path &other) const { return _str.equalsIgnoreCase(other._str); }

	/** The lower-cased spelling: the key for case-insensitive maps. */
	String toLowercaseKey() const;

	/**
	 * Wildcard match (see String::matchString) of the whole path; `*` and `?`
	 * stay within one component when `matchPathComponents` is set.
	 */
	bool matchPattern(const Path &pattern, bool ignoreCase = true, bool matchPathComponents = false) const;

	uint hash() const;
	uint hashIgnoreCase() const;

	struct IgnoreCase_Hash {
		uint operator()(const Path &path) const { return path.hashIgnoreCase(); }
	};
	struct IgnoreCase_EqualTo {
		bool operator()(const Path &a, const Path &b) const { return a.equalsIgnoreCase(b); }
	};
	struct IgnoreCase_Less {
		bool operator()(const Path &a, const Path &b) const { return a._str.compareToIgnoreCase(b._str) < 0; }
	};

private:
	/** Canonicalises separators only: a leading '|' of an already decoded path stays. */
	static Path fromRaw(const String &str);
	void assign(const char *str, uint32 len, char separator, bool decodeBar = true);

	String _str;
};

template<>
struct Hash<Path> {
	uint operator()(const Path &path) const { return path.hash(); }
};

} // namespace Common

#endif
