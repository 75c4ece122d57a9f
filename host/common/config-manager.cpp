/*
 * Keeps settings as string key/value pairs in domains: an application domain, named game domains,
 * a transient domain for values of one run, and registered defaults. A lookup without a domain
 * name tries transient, then the active game domain, then the application domain, then defaults,
 * and the first holder of the key wins; writes without one go to the active game domain, or to the
 * application domain when none is active. Accessors take _mutex, and the *Locked helpers expect it
 * already held. The integer and boolean getters copy the text under the lock and convert it
 * outside, warning and giving 0 or false when it does not parse.
 */
#include "common/config-manager.h"

#include "common/debug.h"
#include "common/ini_reader.h"
#include "common/textconsole.h"

#include <charconv>

namespace Common {

// Section names of these two domains; neither is accepted as a game domain name.
const char *const ConfigManager::kApplicationDomain = "host";
const char *const ConfigManager::kTransientDomain = "__TRANSIENT";

namespace {

// Returned by reference for absent keys, so getters can hand back a reference that outlives the
// lock.
const String &emptyString() {
	static const String empty;
	return empty;
}

/** Decimal with an optional '+' or '-'; nothing else, not even white space. */
bool parseInt(const String &text, int &out) {
	const char *begin = text.c_str();
	const char *end = begin + text.size();
	// from_chars accepts a leading '-' but not '+', so '+' is stripped by hand and "+-5" refused,
	// since from_chars would otherwise take the minus. Examples: "+42" gives 42; " 42", "12abc"
	// and "2147483648" are refused and out is left unchanged.
	if (begin != end && *begin == '+') {
		++begin;
		if (begin != end && *begin == '-')
			return false;
	}
	if (begin == end)
		return false;
	int value = 0;
	std::from_chars_result res = std::from_chars(begin, end, value);
	if (res.ec != std::errc() || res.ptr != end)
		return false;
	out = value;
	return true;
}

/** 1 true, 0 false, -1 neither. */
int parseBool(const String &text) {
	// Whole-text match ignoring case: "YES" gives 1, "y" gives -1.
	static const char *const kTrue[] = {"true", "yes", "on", "1"};
	static const char *const kFalse[] = {"false", "no", "off", "0"};
	for (const char *word : kTrue) {
		if (text.equalsIgnoreCase(word))
			return 1;
	}
	for (const char *word : kFalse) {
		if (text.equalsIgnoreCase(word))
			return 0;
	}
	return -1;
}

int toInt(const String &key, const String &value) {
	int result = 0;
	// An empty or absent value reads as 0 without a warning; only non-empty text that fails to
	// parse warns.
	if (value.empty() || parseInt(value, result))
		return result;
	warning("Configuration key '%s' is '%s', which is not a whole number; reading it as 0",
	        toPrintable(key).c_str(), toPrintable(value).c_str());
	return 0;
}

bool toBool(const String &key, const String &value) {
	// Empty or absent reads as false without a warning.
	if (value.empty())
		return false;
	int parsed = parseBool(value);
	if (parsed >= 0)
		return parsed == 1;
	warning("Configuration key '%s' is '%s', which is not true or false; reading it as false",
	        toPrintable(key).c_str(), toPrintable(value).c_str());
	return false;
}

} // namespace

// --- Domain -------------------------------------------------------------

ConfigManager::Domain::Domain(const Domain &other) : _entries(other._entries) {
	// _index holds iterators into the source's list, so it is rebuilt for this copy's own list
	// instead of copied.
	rebuildIndex();
}

ConfigManager::Domain &ConfigManager::Domain::operator=(const Domain &other) {
	if (this != &other) {
		_entries = other._entries;
		rebuildIndex();
	}
	return *this;
}

void ConfigManager::Domain::rebuildIndex() {
	_index.clear();
	for (List<Entry>::iterator it = _entries.begin(); it != _entries.end(); ++it)
		_index.setVal(it->_key, it);
}

const String *ConfigManager::Domain::find(const String &key) const {
	auto it = _index.find(key);
	if (it == _index.end())
		return nullptr;
	return &it->_value->_value;
}

const String &ConfigManager::Domain::getVal(const String &key) const {
	const String *value = find(key);
	return value ? *value : emptyString();
}

// An existing key keeps its list position and only its value changes; a new key is appended.
// std::list iterators survive other insertions and erasures, which is what lets _index store them.
void ConfigManager::Domain::setVal(const String &key, const String &value) {
	auto it = _index.find(key);
	if (it != _index.end()) {
		it->_value->_value = value;
		return;
	}
	_entries.push_back(Entry{key, value});
	_index.setVal(key, std::prev(_entries.end()));
}

bool ConfigManager::Domain::erase(const String &key) {
	auto it = _index.find(key);
	if (it == _index.end())
		return false;
	_entries.erase(it->_value);
	_index.erase(it);
	return true;
}

void ConfigManager::Domain::clear() {
	_index.clear();
	_entries.clear();
}

// Order-sensitive: the same pairs inserted in another order compare unequal.
bool ConfigManager::Domain::operator==(const Domain &other) const {
	if (_entries.size() != other._entries.size())
		return false;
	const_iterator b = other.begin();
	for (const Entry &a : _entries) {
		if (a._key != b->_key || a._value != b->_value)
			return false;
		++b;
	}
	return true;
}

// --- Manager ------------------------------------------------------------

ConfigManager &ConfigManager::instance() {
	static ConfigManager manager;
	return manager;
}

ConfigManager::ConfigManager() = default;

// Unlike dropFileDomains, this also drops transient values, defaults and the remembered file, so
// flushToDisk afterwards writes nothing.
void ConfigManager::clear() {
	StackLock lock(_mutex);
	_appDomain.clear();
	_transientDomain.clear();
	_defaults.clear();
	_gameDomains.clear();
	_activeName.clear();
	_active = nullptr;
	_configFile = Path();
	_fileDamaged = false;
}

bool ConfigManager::isReservedName(const String &name) {
	return name == kApplicationDomain || name == kTransientDomain;
}

ConfigManager::GameDomain *ConfigManager::findGameLocked(const String &name) const {
	for (const std::unique_ptr<GameDomain> &game : _gameDomains) {
		if (game->name == name)
			return game.get();
	}
	return nullptr;
}

// const_cast lets const getters share this lookup; the const getDomain hands the result back as
// const.
ConfigManager::Domain *ConfigManager::findDomainLocked(const String &name) const {
	if (name == kApplicationDomain)
		return const_cast<Domain *>(&_appDomain);
	if (name == kTransientDomain)
		return const_cast<Domain *>(&_transientDomain);
	GameDomain *game = findGameLocked(name);
	return game ? &game->domain : nullptr;
}

ConfigManager::Domain *ConfigManager::writeDomainLocked() const {
	return _active ? _active : const_cast<Domain *>(&_appDomain);
}

// Example: with talkspeed 90 in the active game and 60 registered as default, the result is 90;
// after removeKey in that game it is the application domain's value if set, else 60. A transient
// value beats all of these.
const String *ConfigManager::lookupLocked(const String &key) const {
	if (const String *value = _transientDomain.find(key))
		return value;
	if (_active) {
		if (const String *value = _active->find(key))
			return value;
	}
	if (const String *value = _appDomain.find(key))
		return value;
	return _defaults.find(key);
}

String ConfigManager::copyValue(const String &key, const String *domain) const {
	StackLock lock(_mutex);
	const String *value;
	// A named domain is searched alone, with no fallback to defaults; the value is copied before
	// the lock is released.
	if (domain && !domain->empty()) {
		Domain *d = findDomainLocked(*domain);
		value = d ? d->find(key) : nullptr;
	} else {
		value = lookupLocked(key);
	}
	return value ? *value : String();
}

// --- Domains ------------------------------------------------------------

void ConfigManager::setActiveDomain(const String &name) {
	if (isReservedName(name)) {
		warning("Configuration: '%s' cannot be the active game domain", name.c_str());
		return;
	}
	StackLock lock(_mutex);
	// An empty name deactivates, sending later writes to the application domain; an unknown name
	// creates an empty game domain and makes it active.
	if (name.empty()) {
		_activeName.clear();
		_active = nullptr;
		return;
	}
	GameDomain *game = findGameLocked(name);
	if (!game) {
		_gameDomains.push_back(std::make_unique<GameDomain>());
		game = _gameDomains.back().get();
		game->name = name;
	}
	_activeName = name;
	_active = &game->domain;
}

String ConfigManager::getActiveDomainName() const {
	StackLock lock(_mutex);
	return _activeName;
}

// The pointer is handed out after the lock is released; it stays valid until that game domain is
// removed or a load replaces the game domains.
ConfigManager::Domain *ConfigManager::getActiveDomain() {
	StackLock lock(_mutex);
	return _active;
}

bool ConfigManager::hasGameDomain(const String &name) const {
	StackLock lock(_mutex);
	return findGameLocked(name) != nullptr;
}

void ConfigManager::addGameDomain(const String &name) {
	if (name.empty() || isReservedName(name)) {
		warning("Configuration: '%s' cannot be a game domain name", name.c_str());
		return;
	}
	StackLock lock(_mutex);
	if (findGameLocked(name))
		return;
	_gameDomains.push_back(std::make_unique<GameDomain>());
	_gameDomains.back()->name = name;
}

void ConfigManager::removeGameDomain(const String &name) {
	StackLock lock(_mutex);
	for (auto it = _gameDomains.begin(); it != _gameDomains.end(); ++it) {
		if ((*it)->name != name)
			continue;
		// The active pointer is cleared before the domain is freed, so it never refers to a
		// removed game.
		if (_active == &(*it)->domain) {
			_active = nullptr;
			_activeName.clear();
		}
		_gameDomains.erase(it);
		return;
	}
}

Array<String> ConfigManager::getGameDomains() const {
	StackLock lock(_mutex);
	Array<String> names;
	for (const std::unique_ptr<GameDomain> &game : _gameDomains)
		names.push_back(game->name);
	return names;
}

// The two reserved names give the application or transient domain, a game name its domain,
// anything else null.
ConfigManager::Domain *ConfigManager::getDomain(const String &name) {
	StackLock lock(_mutex);
	return findDomainLocked(name);
}

const ConfigManager::Domain *ConfigManager::getDomain(const String &name) const {
	StackLock lock(_mutex);
	return findDomainLocked(name);
}

// --- Values -------------------------------------------------------------

bool ConfigManager::hasKey(const String &key) const {
	StackLock lock(_mutex);
	// Defaults are not consulted, so a key with only a registered default reports false here while
	// get still returns the default.
	return _transientDomain.contains(key) || (_active && _active->contains(key)) || _appDomain.contains(key);
}

bool ConfigManager::hasKey(const String &key, const String &domain) const {
	if (domain.empty())
		return hasKey(key);
	StackLock lock(_mutex);
	const Domain *d = findDomainLocked(domain);
	return d && d->contains(key);
}

const String &ConfigManager::get(const String &key) const {
	StackLock lock(_mutex);
	// The reference points into a domain or the shared empty string; it reflects that key until
	// the key changes or its domain is replaced.
	const String *value = lookupLocked(key);
	return value ? *value : emptyString();
}

const String &ConfigManager::get(const String &key, const String &domain) const {
	if (domain.empty())
		return get(key);
	StackLock lock(_mutex);
	const Domain *d = findDomainLocked(domain);
	return d ? d->getVal(key) : emptyString();
}

int ConfigManager::getInt(const String &key) const {
	return toInt(key, copyValue(key, nullptr));
}

int ConfigManager::getInt(const String &key, const String &domain) const {
	return toInt(key, copyValue(key, &domain));
}

bool ConfigManager::getBool(const String &key) const {
	return toBool(key, copyValue(key, nullptr));
}

bool ConfigManager::getBool(const String &key, const String &domain) const {
	return toBool(key, copyValue(key, &domain));
}

Path ConfigManager::getPath(const String &key) const {
	return Path(copyValue(key, nullptr));
}

Path ConfigManager::getPath(const String &key, const String &domain) const {
	return Path(copyValue(key, &domain));
}

void ConfigManager::set(const String &key, const String &value) {
	StackLock lock(_mutex);
	// The active game domain when one is active, else the application domain; never the transient
	// domain.
	writeDomainLocked()->setVal(key, value);
}

void ConfigManager::set(const String &key, const String &value, const String &domain) {
	if (domain.empty()) {
		set(key, value);
		return;
	}
	{
		StackLock lock(_mutex);
		// An unknown domain is not created; the value is dropped and the warning is issued after
		// the lock is released.
		if (Domain *d = findDomainLocked(domain)) {
			d->setVal(key, value);
			return;
		}
	}
	warning("Configuration: no domain '%s'; key '%s' not set", toPrintable(domain).c_str(), toPrintable(key).c_str());
}

// Stored as decimal text, so -1 becomes "-1", which parseInt reads back.
void ConfigManager::setInt(const String &key, int value) {
	set(key, String::format("%d", value));
}

void ConfigManager::setInt(const String &key, int value, const String &domain) {
	set(key, String::format("%d", value), domain);
}

void ConfigManager::setBool(const String &key, bool value) {
	set(key, value ? "true" : "false");
}

void ConfigManager::setBool(const String &key, bool value, const String &domain) {
	set(key, value ? "true" : "false", domain);
}

void ConfigManager::setPath(const String &key, const Path &value) {
	set(key, value.toString());
}

void ConfigManager::setPath(const String &key, const Path &value, const String &domain) {
	set(key, value.toString(), domain);
}

// Transient values shadow every domain in lookups and are never written to the file.
void ConfigManager::setTransient(const String &key, const String &value) {
	StackLock lock(_mutex);
	_transientDomain.setVal(key, value);
}

void ConfigManager::removeKey(const String &key) {
	StackLock lock(_mutex);
	// Erases only from the write domain; the key may still resolve through the application domain
	// or a default.
	writeDomainLocked()->erase(key);
}

void ConfigManager::removeKey(const String &key, const String &domain) {
	if (domain.empty()) {
		removeKey(key);
		return;
	}
	StackLock lock(_mutex);
	if (Domain *d = findDomainLocked(domain))
		d->erase(key);
}

// --- Defaults -----------------------------------------------------------

void ConfigManager::registerDefault(const String &key, const String &value) {
	StackLock lock(_mutex);
	_defaults.setVal(key, value);
}

void ConfigManager::registerDefault(const String &key, const char *value) {
	registerDefault(key, String(value));
}

void ConfigManager::registerDefault(const String &key, int value) {
	// int and bool defaults use the same text as setInt and setBool, so getInt and getBool read
	// them alike.
	registerDefault(key, String::format("%d", value));
}

void ConfigManager::registerDefault(const String &key, bool value) {
	registerDefault(key, String(value ? "true" : "false"));
}

bool ConfigManager::hasDefault(const String &key) const {
	StackLock lock(_mutex);
	return _defaults.contains(key);
}

const String &ConfigManager::getDefault(const String &key) const {
	StackLock lock(_mutex);
	return _defaults.getVal(key);
}

void ConfigManager::registerHostDefaults() {
	// "subtitles" stays unregistered: absent means shown, and an engine that
	// wants it on registers it itself. "soundfont", "debugflags" and
	// "random_seed" have no default: absent means "choose for me".
	registerDefault("music_driver", "auto");
	// Registering a key again keeps one entry, because setVal replaces the earlier default.
	registerDefault("opl_driver", "nuked");
	registerDefault("savepath", ""); // empty: the save manager's ./saves
	registerDefault("autosave_period", 300);
	registerDefault("debuglevel", -1);
	registerDefault("gui_language", "en");
	registerDefault("hotspots", true);
	registerDefault("fullscreen", false);
	registerDefault("stretch_mode", "fit");
	registerDefault("music_volume", 192);
	registerDefault("sfx_volume", 192);
	registerDefault("speech_volume", 192);
	registerDefault("mute", false);
	registerDefault("music_mute", false);
	registerDefault("sfx_mute", false);
	registerDefault("speech_mute", false);
	registerDefault("talkspeed", 60);
}

} // namespace Common
