#ifndef COMMON_CONFIG_MANAGER_H
#define COMMON_CONFIG_MANAGER_H

#include "common/array.h"
#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/mutex.h"
#include "common/path.h"
#include "common/str.h"

#include <memory>
#include <vector>

namespace Common {

/**
 * The settings of the host and of every target, kept in an INI file.
 *
 * Domains, searched in this order by the get* calls that name no domain:
 *   - the transient domain: values for this run only ("save_slot",
 *     "boot_param"); never written;
 *   - the active game domain: the running target's section;
 *   - the application domain: host settings, section "[host]";
 *   - registered defaults: never written, and not seen by hasKey().
 * Calls that write without naming a domain write the active game domain, or
 * the application domain while no game is active. An empty domain name means
 * "no domain" everywhere.
 *
 * Key names compare case-insensitively; a key keeps the spelling it was first
 * stored with (in a file, a key given twice keeps its last value). Domain
 * names are compared exactly. Numbers are decimal: no setting needs hex, and
 * "0x10" read as 0 with a warning is easier to spot than a silent guess.
 *
 * The file is read with inih and written by IniWriter. A file that cannot be
 * read cleanly is reported with its line number and never overwritten during
 * this run: flushToDisk() refuses with a warning. The settings in memory are
 * then those that come before the damaged line. A key or value the file
 * format cannot hold (see IniWriter) is kept in memory but left out of the
 * file, with a warning. A game domain without keys is kept as a bare header.
 * What counts as damage is listed in ini_reader.h.
 *
 * The maps are guarded by a mutex so that volume keys may be read from the
 * mixer thread; everything else belongs to the main thread. References
 * returned by get() stay valid until that key is removed or its domain goes;
 * Domain pointers until the domain is removed, a file or text is loaded, or
 * the manager is cleared.
 */
class ConfigManager {
public:
	/** A case-insensitive key -> value map that keeps insertion order and the first spelling. */
	class Domain {
	public:
		struct Entry {
			String _key;
			String _value;
		};
		typedef List<Entry>::const_iterator const_iterator;

		Domain() = default;
		Domain(const Domain &other);
		Domain &operator=(const Domain &other);
		Domain(Domain &&) = default;
		Domain &operator=(Domain &&) = default;

		bool contains(const String &key) const { return _index.contains(key); }
		/** The value, or null when the key is absent. */
		const String *find(const String &key) const;
		/** The value, or an empty string when the key is absent. */
		const String &getVal(const String &key) const;
		/** Stores the value; a key already present keeps its first spelling. */
		void setVal(const String &key, const String &value);
		/** Returns whether the key was present. */
		bool erase(const String &key);
		void clear();

		size_t size() const { return _entries.size(); }
		bool empty() const { return _entries.empty(); }
		/** Entries in insertion order, each with `_key` and `_value`. */
		const_iterator begin() const { return _entries.begin(); }
		const_iterator end() const { return _entries.end(); }

		/** Same entries in the same order, spelling and values exact. */
		bool operator==(const Domain &other) const;

	private:
		void rebuildIndex();

		List<Entry> _entries;
		HashMap<String, List<Entry>::iterator, IgnoreCase_Hash, IgnoreCase_EqualTo> _index;
	};

	/** Section of the application domain in the file. */
	static const char *const kApplicationDomain;
	/** Name of the transient domain; no file section has it. */
	static const char *const kTransientDomain;
	/** Files larger than this are refused as damaged rather than read. */
	static const size_t kMaxConfigFileBytes = 4 * 1024 * 1024;

	/** The host's instance (the `ConfMan` macro). Tests may build their own. */
	static ConfigManager &instance();

	ConfigManager();
	ConfigManager(const ConfigManager &) = delete;
	ConfigManager &operator=(const ConfigManager &) = delete;

	/** Drops every domain and default and forgets the file, as at start-up. */
	void clear();

	// --- The file ---------------------------------------------------------

	/**
	 * Replaces the application and game domains with the file's contents and
	 * remembers the file for flushToDisk(). A missing file is an empty
	 * configuration (with a warning; it is created on the next flush). Returns
	 * false when the file is damaged or unreadable: that is reported, and the
	 * file is then never overwritten. Defaults and transient values stay.
	 */
	bool loadConfigFile(const Path &path);
	/** As loadConfigFile() for the platform's default file: a missing file is normal there. */
	bool loadDefaultConfigFile(const Path &path);
	/**
	 * Reads configuration text as from a file named `nameForMessages`, but
	 * neither remembers a file nor marks one damaged. Returns false (with a
	 * warning) when the text is damaged; what precedes the damage is kept.
	 */
	bool loadFromString(const String &text, const String &nameForMessages);
	/** The text flushToDisk() writes; keys that cannot be written are warned about and left out. */
	String writeToString() const;
	/**
	 * Writes the configuration to the loaded file (a temporary file renamed
	 * over it). Returns false when no file is loaded, the file was damaged, or
	 * writing failed (warned). Nothing else writes the file.
	 */
	bool flushToDisk();
	Path getConfigFilePath() const;
	/** Whether the loaded file was damaged and is protected from flushToDisk(). */
	bool isConfigFileDamaged() const;

	// --- Domains ----------------------------------------------------------

	/**
	 * Makes `name` the running target; an unknown name gets a new game domain.
	 * An empty name leaves no game active. The application and transient
	 * domain names are refused (warning).
	 */
	void setActiveDomain(const String &name);
	String getActiveDomainName() const;
	/** The active game domain, or null. */
	Domain *getActiveDomain();

	bool hasGameDomain(const String &name) const;
	/** Adds an empty game domain at the end (no effect when it exists); reserved names are refused. */
	void addGameDomain(const String &name);
	/** Removes a game domain; removing the active one leaves no game active. */
	void removeGameDomain(const String &name);
	/** Game domain names in file order, then in the order they were added. */
	Array<String> getGameDomains() const;
	/** A game domain, the application domain or the transient domain by name; null when absent. */
	Domain *getDomain(const String &name);
	const Domain *getDomain(const String &name) const;

	// --- Values -----------------------------------------------------------

	/** Present in the transient, active game or application domain (defaults do not count). */
	bool hasKey(const String &key) const;
	bool hasKey(const String &key, const String &domain) const;

	/** The value, or an empty string when absent. */
	const String &get(const String &key) const;
	const String &get(const String &key, const String &domain) const;
	/** Decimal with an optional sign; 0 when absent, empty or not a number (warned). */
	int getInt(const String &key) const;
	int getInt(const String &key, const String &domain) const;
	/** "true"/"yes"/"on"/"1" and "false"/"no"/"off"/"0" in any case; false when absent, empty or other (warned). */
	bool getBool(const String &key) const;
	bool getBool(const String &key, const String &domain) const;
	Path getPath(const String &key) const;
	Path getPath(const String &key, const String &domain) const;

	/** Without a domain: the active game domain, else the application domain. An unknown domain is warned about. */
	void set(const String &key, const String &value);
	void set(const String &key, const String &value, const String &domain);
	void setInt(const String &key, int value);
	void setInt(const String &key, int value, const String &domain);
	/** Writes "true" or "false". */
	void setBool(const String &key, bool value);
	void setBool(const String &key, bool value, const String &domain);
	void setPath(const String &key, const Path &value);
	void setPath(const String &key, const Path &value, const String &domain);
	/** A value for this run only. */
	void setTransient(const String &key, const String &value);

	/** Without a domain: from the domain set() writes. */
	void removeKey(const String &key);
	void removeKey(const String &key, const String &domain);

	// --- Defaults ---------------------------------------------------------

	void registerDefault(const String &key, const String &value);
	void registerDefault(const String &key, const char *value);
	void registerDefault(const String &key, int value);
	void registerDefault(const String &key, bool value);
	bool hasDefault(const String &key) const;
	/** The registered default, or an empty string. */
	const String &getDefault(const String &key) const;

	/** The host's own settings and their defaults (the launcher calls this once). */
	void registerHostDefaults();

private:
	struct GameDomain {
		String name;
		Domain domain;
	};

	/** What became of a text handed to installText(). */
	struct LoadReport {
		int errorLine = 0;
		String errorReason;
		bool reservedSectionIgnored = false;
	};

	bool loadFile(const Path &path, bool missingIsNormal);
	/** Parses `text` and makes it the application and game domains. Does not log. */
	LoadReport installText(const String &text);
	/** Replaces the file-backed domains with nothing (an unreadable file). */
	void dropFileDomains();
	/** Warns about what installText() found (never while holding the lock). */
	static void report(const LoadReport &report, const String &name, bool isFile);
	static bool isReservedName(const String &name);

	/** A copy of the value, taken under the lock; a null or empty domain means the usual lookup. */
	String copyValue(const String &key, const String *domain) const;

	// The helpers below expect _mutex to be held.
	GameDomain *findGameLocked(const String &name) const;
	Domain *findDomainLocked(const String &name) const;
	Domain *writeDomainLocked() const;
	const String *lookupLocked(const String &key) const;

	mutable Mutex _mutex;
	Domain _appDomain;
	Domain _transientDomain;
	Domain _defaults;
	/** unique_ptr: Domain pointers handed out survive other domains being added. */
	std::vector<std::unique_ptr<GameDomain>> _gameDomains;
	String _activeName;
	/** The domain named _activeName, or null. */
	Domain *_active = nullptr;
	Path _configFile;
	bool _fileDamaged = false;
};

} // namespace Common

#define ConfMan (::Common::ConfigManager::instance())

#endif
