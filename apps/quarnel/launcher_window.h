#ifndef QUARNEL_LAUNCHER_WINDOW_H
#define QUARNEL_LAUNCHER_WINDOW_H

#include "common/str.h"

namespace Launcher {

struct Options;

/**
 * The launcher's window, shown when no game folder is given: the configured
 * games, "Add game..." (a folder chooser, detection, and the detected
 * variants to choose from), "Start", "Remove" and the host options, all kept
 * in the loaded configuration. Returns the exit status; `startTarget` is the
 * target to run when the player pressed "Start", else empty (window closed,
 * or --frames ran out). --window-screenshot writes its last frame.
 */
int showLauncherWindow(const Options &options, Common::String &startTarget);

} // namespace Launcher

#endif
