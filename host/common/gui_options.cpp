#include "common/gui_options.h"

#include "common/config-manager.h"

namespace Common {

void updateGameGUIOptions(const String &options, const String &langOption) {
	const String target = ConfMan.getActiveDomainName();
	if (target.empty())
		return;
	const String combined = options + langOption;
	// An absent key and an empty combination agree: nothing to store.
	if (ConfMan.get("guioptions", target) == combined)
		return;
	ConfMan.set("guioptions", combined, target);
	ConfMan.flushToDisk();
}

} // namespace Common
