/*
 * Routes the global log sink into one process-wide list of lines while a WarningCapture lives, and
 * answers queries over that list. Every instance reads the same static vector, so construction and
 * destruction both clear it. Warnings are told apart by their leading prefix, which warnings()
 * strips before has() compares whole texts.
 */
#include "support/warning_capture.h"

#include "common/textconsole.h"

#include <algorithm>

namespace TestSupport {

namespace {

const char kWarningPrefix[] = "WARNING: ";
// Length without the array's terminating NUL, e.g. 9 for "WARNING: ".
const size_t kWarningPrefixSize = sizeof(kWarningPrefix) - 1;

std::vector<std::string> &captured() {
	// A function-local static exists before the first logged line, whatever the order of static
	// initialisation.
	static std::vector<std::string> lines;
	return lines;
}

void captureLine(const char *line) {
	captured().push_back(line);
}

bool isWarning(const std::string &line) {
	return line.compare(0, kWarningPrefixSize, kWarningPrefix) == 0;
}

} // namespace

WarningCapture::WarningCapture() {
	captured().clear();
	Common::setLogSink(captureLine);
}

WarningCapture::~WarningCapture() {
	// The sink is detached before clearing, so no line can arrive after the list is emptied.
	Common::setLogSink(nullptr);
	captured().clear();
}

const std::vector<std::string> &WarningCapture::lines() const {
	return captured();
}

std::vector<std::string> WarningCapture::warnings() const {
	std::vector<std::string> out;
	for (const std::string &line : captured()) {
		if (isWarning(line))
			out.push_back(line.substr(kWarningPrefixSize));
	}
	return out;
}

bool WarningCapture::has(const std::string &text) const {
	const std::vector<std::string> found = warnings();
	return std::find(found.begin(), found.end(), text) != found.end();
}

bool WarningCapture::saw(const std::string &fragment) const {
	return std::any_of(captured().begin(), captured().end(),
	                   [&](const std::string &line) { return line.find(fragment) != std::string::npos; });
}

size_t WarningCapture::count(const std::string &fragment) const {
	// Unlike saw(), only prefixed warning lines count, and the fragment may match inside the
	// prefix too.
	return (size_t)std::count_if(captured().begin(), captured().end(), [&](const std::string &line) {
		return isWarning(line) && line.find(fragment) != std::string::npos;
	});
}

std::string WarningCapture::last() const {
	return captured().empty() ? "no warning" : captured().back();
}

std::string WarningCapture::all() const {
	std::string out;
	for (const std::string &line : captured())
		out += line + "\n";
	return out;
}

void WarningCapture::clear() {
	captured().clear();
}

} // namespace TestSupport
