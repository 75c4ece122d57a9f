// Part 9: the secretary's office.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

void TovikEngine::part9SecretarySearchesFile() {
	warning("part9SecretarySearchesFile() is not available in this build");
}

} // namespace Tovik
