/*
 * Resolves each detection entry's key files against a folder on disk and reports which entries
 * fit. findPathIgnoringCase walks a relative path one component at a time through
 * findEntryIgnoringCase, so every component may differ in case from the table. matches requires
 * each non-empty key file to resolve to a regular file. detect returns the first fitting entry and
 * detectAll returns all of them, both in table order, so the table's order decides which variant
 * wins when several fit.
 */
#include "detector.h"

#include <string_view>
#include <system_error>

namespace Launcher {

namespace fs = std::filesystem;

namespace {

/** The entry of `dir` named `name` ignoring case; an exact spelling wins over others. */
fs::path findEntryIgnoringCase(const fs::path &dir, std::string_view name) {
	// The exact spelling is tried first: one lookup in the common case, and an exact name beats a
	// twin that differs only in case.
	std::error_code ec;
	fs::path exact = dir / std::string(name);
	if (fs::exists(exact, ec))
		return exact;

	// A missing or unreadable directory yields an empty path, which callers read as "not found".
	fs::directory_iterator it(dir, ec), end;
	if (ec)
		return fs::path();
	// An error while iterating ends the scan instead of throwing.
	for (; it != end; it.increment(ec)) {
		if (ec)
			break;
		std::string entryName = it->path().filename().string();
		if (Common::String(entryName).equalsIgnoreCase(Common::String(name)))
			return it->path();
	}
	return fs::path();
}

} // namespace

fs::path findPathIgnoringCase(const fs::path &folder, const Common::String &relative) {
	std::string_view rest = relative.view();
	if (rest.empty() || rest.front() == '/')
		return fs::path();

	fs::path current = folder;
	while (!rest.empty()) {
		size_t slash = rest.find('/');
		std::string_view component = rest.substr(0, slash);
		// For example, "olm/program/check.bin" is looked up as "olm", then "program", then
		// "check.bin"; a doubled or trailing slash gives empty components, which are skipped.
		rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
		if (component.empty())
			continue;
		if (component == "." || component == "..")
			return fs::path();
		current = findEntryIgnoringCase(current, component);
		if (current.empty())
			return fs::path();
	}
	return current;
}

Detector::Detector() : _table(kDetectionTable), _count(kDetectionTableSize) {}

Detector::Detector(const GameDetectionEntry *table, size_t count) : _table(table), _count(count) {}

bool Detector::matches(const GameDetectionEntry &entry, const fs::path &folder) const {
	bool anyKeyFile = false;
	// Empty strings count as unused, like nullptr; anyKeyFile makes an entry with no key files
	// match nothing.
	for (const char *keyFile : entry.keyFiles) {
		if (!keyFile || !*keyFile)
			continue;
		anyKeyFile = true;
		fs::path found = findPathIgnoringCase(folder, keyFile);
		std::error_code ec;
		// A directory bearing the key file's name does not count.
		if (found.empty() || !fs::is_regular_file(found, ec))
			return false;
	}
	return anyKeyFile;
}

const GameDetectionEntry *Detector::detect(const fs::path &folder) const {
	for (size_t i = 0; i < _count; i++)
		if (matches(_table[i], folder))
			return &_table[i];
	return nullptr;
}

std::vector<const GameDetectionEntry *> Detector::detectAll(const fs::path &folder) const {
	std::vector<const GameDetectionEntry *> found;
	for (size_t i = 0; i < _count; i++)
		if (matches(_table[i], folder))
			found.push_back(&_table[i]);
	return found;
}

} // namespace Launcher
