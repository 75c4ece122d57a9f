/*
 * Keeps the launcher's game list as game domains in the configuration manager. add writes gameid,
 * path and description, plus extra, language and platform when set, and flushes the file. entryOf
 * reads those keys back and detects the folder again to find the table entry the target was made
 * from. configured lists the domains usable for a run, and describe builds the label stored as
 * description.
 */
#include "game_list.h"

#include "common/config-manager.h"
#include "detector.h"
#include "game_session.h"

namespace Launcher {
namespace GameList {

using Common::String;

std::vector<ConfiguredGame> configured() {
	std::vector<ConfiguredGame> games;
	for (const String &target : ConfMan.getGameDomains()) {
		const String &gameId = ConfMan.get("gameid", target);
		const String &path = ConfMan.get("path", target);
		// Domains lacking either key, such as targets written by hand, are not offered.
		if (gameId.empty() || path.empty())
			continue;
		const String &description = ConfMan.get("description", target);
		// Without a description the target name is shown.
		games.push_back({target, description.empty() ? target : description, path});
	}
	return games;
}

String describe(const GameDetectionEntry &entry) {
	String text = entry.title && *entry.title ? entry.title : entry.gameId;
	String details;
	const auto addDetail = [&details](const char *detail) {
		if (!detail || !*detail)
			return;
		// The separator goes only between details, so extra "Demo" with a language and a platform
		// gives "Velmora Grumlets (Demo, <language code>, <platform code>)".
		details += details.empty() ? "" : ", ";
		details += detail;
	};
	addDetail(entry.extra);
	addDetail(Common::getLanguageCode(entry.language));
	if (entry.platform != Common::kPlatformUnknown)
		addDetail(Common::getPlatformCode(entry.platform));
	return details.empty() ? text : text + " (" + details + ")";
}

String add(const GameDetectionEntry &entry, const String &folder) {
	// chooseTarget returns the domain already pointing at this folder, so adding the same game
	// twice overwrites one target.
	const String target = GameSession::chooseTarget(entry.gameId, folder);
	ConfMan.addGameDomain(target);
	ConfMan.set("gameid", entry.gameId, target);
	ConfMan.set("path", folder, target);
	ConfMan.set("description", describe(entry), target);
	if (entry.extra && *entry.extra)
		ConfMan.set("extra", entry.extra, target);
	const char *language = Common::getLanguageCode(entry.language);
	if (language && *language)
		ConfMan.set("language", language, target);
	if (entry.platform != Common::kPlatformUnknown)
		ConfMan.set("platform", Common::getPlatformCode(entry.platform), target);
	ConfMan.flushToDisk();
	return target;
}

void remove(const String &target) {
	ConfMan.removeGameDomain(target);
	ConfMan.flushToDisk();
}

const GameDetectionEntry *entryOf(const String &target) {
	const String &path = ConfMan.get("path", target);
	const String &gameId = ConfMan.get("gameid", target);
	const String &extra = ConfMan.get("extra", target);
	const String &language = ConfMan.get("language", target);
	const String &platform = ConfMan.get("platform", target);
	const GameDetectionEntry *fallback = nullptr;
	// The stored folder is detected again, and entries of another game are skipped. The first
	// same-game entry is the fallback when the stored keys match no entry exactly. A missing
	// language or platform key accepts any entry, while extra must be equal, with "" standing for
	// none.
	for (const GameDetectionEntry *entry : Detector().detectAll(path.c_str())) {
		if (gameId != entry->gameId)
			continue;
		fallback = fallback ? fallback : entry;
		const char *entryLanguage = Common::getLanguageCode(entry->language);
		const bool sameLanguage = language.empty() || language == (entryLanguage ? entryLanguage : "");
		// An entry of unknown platform matches only when no platform was stored, which fits add,
		// which writes platform only when it is known.
		const bool samePlatform = platform.empty() || (entry->platform != Common::kPlatformUnknown &&
		                                               platform == Common::getPlatformCode(entry->platform));
		if (extra == (entry->extra ? entry->extra : "") && sameLanguage && samePlatform)
			return entry;
	}
	return fallback;
}

} // namespace GameList
} // namespace Launcher
