#ifndef COMMON_GUI_OPTIONS_H
#define COMMON_GUI_OPTIONS_H

#include "common/str.h"

namespace Common {

/**
 * Stores `options` followed by `langOption` as the running target's
 * "guioptions" and flushes the configuration, but only when that differs from
 * what the target already has (detection calls this on every start). Without
 * an active target it does nothing.
 */
void updateGameGUIOptions(const String &options, const String &langOption);

} // namespace Common

#endif
