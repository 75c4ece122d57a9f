#ifndef QUARNEL_GAME_LIST_H
#define QUARNEL_GAME_LIST_H

#include "common/str.h"
#include "detection_tables.h"

#include <vector>

namespace Launcher {

/** A configured game: a target of the configuration file with a game id and a folder. */
struct ConfiguredGame {
	Common::String target;
	Common::String description;
	Common::String path;
};

/** The launcher's list of games, kept in the loaded configuration (ConfMan). */
namespace GameList {

/** Every target with a "gameid" and a "path", in the file's order. */
std::vector<ConfiguredGame> configured();

/**
 * Adds `entry`, found in `folder`, as a target (named as the command line
 * names it: the game id, else "<gameid>-2", ...) and writes the file.
 * Returns the target's name.
 */
Common::String add(const GameDetectionEntry &entry, const Common::String &folder);

/** Removes the target and writes the file. */
void remove(const Common::String &target);

/** The detection entry a target was added as: the folder's variant with its game id, extra, language and platform. */
const GameDetectionEntry *entryOf(const Common::String &target);

/** One line for a variant: title, then extra, language and platform when present. */
Common::String describe(const GameDetectionEntry &entry);

} // namespace GameList

} // namespace Launcher

#endif
