// ConfigManager's file side: reading the INI file, writing it back.

#include "common/config-manager.h"

#include "common/debug.h"
#include "common/ini_reader.h"
#include "common/ini_writer.h"
#include "common/textconsole.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace Common {

namespace {

namespace fs = std::filesystem;

fs::path toFsPath(const Path &path) {
	return fs::path(path.toString().toStdString());
}

/**
 * Writes `text` next to `target` and renames it over the target, so that a
 * crash or a full disk leaves either the old file or the new one, whole.
 * Returns an empty string on success, otherwise what went wrong.
 */
String writeFileReplacing(const fs::path &target, const String &text) {
	// Each non-throwing std::filesystem call clears ec on success, so reusing ec for the final
	// rename reports that rename alone.
	std::error_code ec;
	if (target.has_parent_path())
		fs::create_directories(target.parent_path(), ec); // a failure shows at fopen

	// The temporary sits beside the target with ".tmp" appended; a stale one left by an earlier
	// crash is truncated by the "wb" open.
	fs::path temp = target;
	temp += ".tmp";
	FILE *file = fopen(temp.c_str(), "wb");
	if (!file)
		return String::format("cannot create '%s': %s", temp.c_str(), strerror(errno));

	// Each step runs even after an earlier one failed, and ok stays false once any fails; fsync
	// puts the bytes on disk before the rename makes them the live file.
	bool ok = fwrite(text.c_str(), 1, text.size(), file) == text.size();
	ok = fflush(file) == 0 && ok;
	ok = fsync(fileno(file)) == 0 && ok;
	// Saved before fclose can change errno, so the message names the error of the write, flush or
	// sync step.
	int savedErrno = errno;
	ok = fclose(file) == 0 && ok;
	if (!ok) {
		fs::remove(temp, ec);
		return String::format("cannot write '%s': %s", temp.c_str(), strerror(savedErrno));
	}

	// rename replaces the target in one step, so readers see either the old file or the new one.
	fs::rename(temp, target, ec);
	if (ec) {
		fs::remove(temp, ec);
		return String::format("cannot replace it: %s", ec.message().c_str());
	}
	return String();
}

} // namespace

// Builds the domains in locals from whatever entries the parse returned, even when errorLine (0
// for none) reports an error; that is how damaged text still yields the settings before the bad
// line.
ConfigManager::LoadReport ConfigManager::installText(const String &text) {
	IniParseResult parsed = parseIniText(text);
	LoadReport report;
	report.errorLine = parsed.errorLine;
	report.errorReason = parsed.errorReason;

	// Built aside and swapped in, so readers on other threads never see half a file.
	Domain app;
	std::vector<std::unique_ptr<GameDomain>> games;
	String cachedName;
	Domain *cached = nullptr;
	// Creates a game domain the first time a section is seen; the transient section gives null and
	// is flagged in the report. The last answer is cached, and that pointer stays valid because
	// game domains live behind unique_ptr and do not move when the vector grows.
	auto domainFor = [&](const String &section) -> Domain * {
		if (cached && section == cachedName)
			return cached;
		Domain *found = nullptr;
		if (section == kApplicationDomain) {
			found = &app;
		} else if (section == kTransientDomain) {
			report.reservedSectionIgnored = true;
			return nullptr;
		} else {
			for (const std::unique_ptr<GameDomain> &game : games) {
				if (game->name == section) {
					found = &game->domain;
					break;
				}
			}
			if (!found) {
				games.push_back(std::make_unique<GameDomain>());
				games.back()->name = section;
				found = &games.back()->domain;
			}
		}
		cachedName = section;
		cached = found;
		return found;
	};

	// Sections are visited before entries so a section without keys still yields an empty game
	// domain, and games keep their order in the text.
	for (const String &section : parsed.sections)
		domainFor(section);
	for (const IniParseResult::Entry &entry : parsed.entries) {
		// A key repeated within one section is set again: the later value wins and the key keeps
		// its first position.
		if (Domain *domain = domainFor(entry.section))
			domain->setVal(entry.key, entry.value);
	}

	// _active pointed into the domains just replaced, so the active game is found again by name;
	// if the new text lacks it, no game is active and later writes go to the application domain.
	StackLock lock(_mutex);
	_appDomain = std::move(app);
	_gameDomains = std::move(games);
	GameDomain *active = _activeName.empty() ? nullptr : findGameLocked(_activeName);
	_active = active ? &active->domain : nullptr;
	if (!active)
		_activeName.clear();
	return report;
}

// The active game is dropped too, since it pointed into these domains; transient values and
// registered defaults survive.
void ConfigManager::dropFileDomains() {
	StackLock lock(_mutex);
	_appDomain.clear();
	_gameDomains.clear();
	_active = nullptr;
	_activeName.clear();
}

void ConfigManager::report(const LoadReport &report, const String &name, bool isFile) {
	if (report.reservedSectionIgnored)
		warning("Configuration '%s': section [%s] ignored; that name is reserved for values of one run",
		        name.c_str(), kTransientDomain);
	if (report.errorLine == 0)
		return;
	if (isFile)
		warning("Configuration file '%s' is damaged at line %d (%s); it is left unchanged, this run uses "
		        "the settings before that line, and changes will not be saved",
		        name.c_str(), report.errorLine, report.errorReason.c_str());
	else
		warning("Configuration '%s' is damaged at line %d (%s); only the settings before that line are used",
		        name.c_str(), report.errorLine, report.errorReason.c_str());
}

// Leaves _configFile and _fileDamaged alone, so flushToDisk still targets the file loaded before,
// now with this text's settings.
bool ConfigManager::loadFromString(const String &text, const String &nameForMessages) {
	LoadReport result = installText(text);
	report(result, nameForMessages, false);
	return result.errorLine == 0;
}

bool ConfigManager::loadConfigFile(const Path &path) {
	return loadFile(path, false);
}

bool ConfigManager::loadDefaultConfigFile(const Path &path) {
	return loadFile(path, true);
}

// A missing file gives empty domains and true, so a later flush creates it; a non-regular,
// unreadable or oversized file gives empty domains, and a parse error the settings before it, both
// marked damaged and returning false.
bool ConfigManager::loadFile(const Path &path, bool missingIsNormal) {
	const String name = path.toString();
	const fs::path fsPath = toFsPath(path);
	auto remember = [&](bool damaged) {
		StackLock lock(_mutex);
		_configFile = path;
		_fileDamaged = damaged;
	};
	auto refuse = [&](const char *why) {
		dropFileDomains();
		remember(true);
		warning("Configuration file '%s' %s; it is left unchanged, this run uses default settings, "
		        "and changes will not be saved", name.c_str(), why);
		return false;
	};

	std::error_code ec;
	fs::file_status status = fs::status(fsPath, ec);
	// not_found is tested before ec, so a missing file counts as a fresh start.
	if (status.type() == fs::file_type::not_found) {
		dropFileDomains();
		remember(false);
		if (missingIsNormal)
			debug(1, "Configuration file '%s' does not exist yet; starting with default settings", name.c_str());
		else
			warning("Configuration file '%s' does not exist; starting with default settings", name.c_str());
		return true;
	}
	if (ec || status.type() != fs::file_type::regular)
		return refuse("is not a readable file");
	uintmax_t size = fs::file_size(fsPath, ec);
	if (ec)
		return refuse("cannot be read");
	if (size > kMaxConfigFileBytes)
		return refuse("is larger than 4 MiB, far more than any configuration");

	std::ifstream in(fsPath, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// A file that fails to open has failbit set without eofbit, so this test refuses it.
	if (!in.good() && !in.eof())
		return refuse("cannot be read");

	LoadReport result = installText(String(std::move(bytes)));
	remember(result.errorLine != 0);
	report(result, name, true);
	return result.errorLine == 0;
}

// The application domain is written first, then game domains in list order; transient values and
// defaults are never written. A refused section is skipped whole, a refused key only itself, each
// with a warning.
String ConfigManager::writeToString() const {
	// Copied under the lock, written (and warned about) outside it.
	std::vector<std::pair<String, Domain>> sections;
	{
		StackLock lock(_mutex);
		sections.emplace_back(String(kApplicationDomain), _appDomain);
		for (const std::unique_ptr<GameDomain> &game : _gameDomains)
			sections.emplace_back(game->name, game->domain);
	}

	IniWriter writer;
	std::vector<String> refusals;
	for (const std::pair<String, Domain> &section : sections) {
		if (const char *problem = writer.beginSection(section.first)) {
			refusals.push_back(String::format("Configuration: domain '%s' not written: %s",
			                                  toPrintable(section.first).c_str(), problem));
			continue;
		}
		for (const Domain::Entry &entry : section.second) {
			if (const char *problem = writer.addEntry(entry._key, entry._value)) {
				refusals.push_back(String::format("Configuration: key '%s' in [%s] not written: %s",
				                                  toPrintable(entry._key).c_str(),
				                                  toPrintable(section.first).c_str(), problem));
			}
		}
	}
	for (const String &refusal : refusals)
		warning("%s", refusal.c_str());
	return writer.text();
}

// The path and damaged flag are read under the lock; serializing and replacing the file happen
// outside it.
bool ConfigManager::flushToDisk() {
	Path file;
	bool damaged;
	{
		StackLock lock(_mutex);
		file = _configFile;
		damaged = _fileDamaged;
	}
	if (file.empty()) {
		debug(1, "Configuration: no file loaded; nothing flushed");
		return false;
	}
	if (damaged) {
		warning("Configuration file '%s' was damaged when read; not overwriting it, so the changed settings are not saved",
		        file.toString().c_str());
		return false;
	}
	String problem = writeFileReplacing(toFsPath(file), writeToString());
	if (!problem.empty()) {
		warning("Configuration file '%s' not saved: %s", file.toString().c_str(), problem.c_str());
		return false;
	}
	return true;
}

Path ConfigManager::getConfigFilePath() const {
	StackLock lock(_mutex);
	return _configFile;
}

bool ConfigManager::isConfigFileDamaged() const {
	StackLock lock(_mutex);
	return _fileDamaged;
}

} // namespace Common
