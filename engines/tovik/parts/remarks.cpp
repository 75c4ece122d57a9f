// The hero's plain remarks that many room actions answer with.

#include "tovik.h"

namespace Tovik {

bool TovikEngine::sayActionRemark(const ActionRemark *table, int count, int action) {
	for (int i = 0; i < count; i++) {
		if (table[i].action == action) {
			tovikSay(table[i].text.num, table[i].text.count, table[i].text.sound);
			return true;
		}
	}
	return false;
}

} // namespace Tovik
