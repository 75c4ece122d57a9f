#ifndef QUARNEL_DETECTOR_H
#define QUARNEL_DETECTOR_H

#include "common/str.h"
#include "detection_tables.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace Launcher {

/**
 * Recognises game folders by their key files. An entry matches a folder when
 * every one of its key files exists there as a relative path, each path
 * component compared ignoring ASCII case (game data copied from discs comes
 * in either case). An entry with no key files matches nothing.
 */
class Detector {
public:
	/** Matches against the launcher's own table. */
	Detector();
	/** Matches against another table (tests); the table must outlive the detector. */
	Detector(const GameDetectionEntry *table, size_t count);

	/** The first matching entry in table order, or null. */
	const GameDetectionEntry *detect(const std::filesystem::path &folder) const;
	/** Every matching entry, in table order. */
	std::vector<const GameDetectionEntry *> detectAll(const std::filesystem::path &folder) const;

	bool matches(const GameDetectionEntry &entry, const std::filesystem::path &folder) const;

private:
	const GameDetectionEntry *_table;
	size_t _count;
};

/**
 * Finds `relative` ('/'-separated) under `folder`, ignoring case in every
 * component. Returns the path as it is spelled on disk, or an empty path.
 * Components "." and ".." and absolute paths never match.
 */
std::filesystem::path findPathIgnoringCase(const std::filesystem::path &folder, const Common::String &relative);

} // namespace Launcher

#endif
