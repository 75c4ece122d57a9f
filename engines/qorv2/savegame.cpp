// The save-game layout of the DOS release.

#include "qorv2.h"

namespace Qorv2 {

Common::Error Qorv2Engine::syncGame(Common::Serializer &s) {
	(void)s;
	return Common::kReadingFailed;
}

} // namespace Qorv2
