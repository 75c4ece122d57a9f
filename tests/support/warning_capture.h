#ifndef TESTS_SUPPORT_WARNING_CAPTURE_H
#define TESTS_SUPPORT_WARNING_CAPTURE_H

#include <cstddef>
#include <string>
#include <vector>

namespace TestSupport {

/**
 * Collects every log line (warnings keep their "WARNING: " prefix) while
 * alive, instead of printing it. The log sink is global, so one capture at a
 * time; a new capture starts empty.
 */
class WarningCapture {
public:
	WarningCapture();
	~WarningCapture();
	WarningCapture(const WarningCapture &) = delete;
	WarningCapture &operator=(const WarningCapture &) = delete;

	/** Every line, warnings and debug output alike, as it was logged. */
	const std::vector<std::string> &lines() const;
	/** The warning lines only, without their prefix. */
	std::vector<std::string> warnings() const;
	/** True when some warning equals `text` exactly. */
	bool has(const std::string &text) const;
	/** True when some line contains `fragment`. */
	bool saw(const std::string &fragment) const;
	/** How many warnings contain `fragment` (all of them for ""). */
	size_t count(const std::string &fragment = std::string()) const;
	/** True when nothing at all was logged. */
	bool empty() const { return lines().empty(); }
	/** The last line logged, or "no warning": for failure messages. */
	std::string last() const;
	/** Every line, each ended by a newline: for failure messages. */
	std::string all() const;
	void clear();
};

} // namespace TestSupport

#endif
