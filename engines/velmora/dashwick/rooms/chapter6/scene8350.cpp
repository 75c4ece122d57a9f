// The last chapter's town map: each place leads at once to its room; the
// house behind the town and the trip after Saturn's hint have their words.

#include "dashwick/rooms/chapter6/scene8350.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

const uint8 kHouseSpot = 5;

} // namespace

bool Scene8350::applyCustomBackgroundPatches() {
	if (!_story.finale[kRoom8290Visited] && !applyPatch(3))
		return false;
	return !_story.finale[kSaturnHint] || applyPatch(4);
}

void Scene8350::applyCustomHotspotState() {
	if (_story.finale[kSaturnHint])
		return;
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		if (_table[i] == kHouseSpot)
			_table[i] = 0;
	}
}

int Scene8350::dispatchCustomSceneAction(uint16 action) {
	uint8 *f = _story.finale;
	switch (action) {
	case 1:
		return 1;
	case 301:
		say(3, 0, false);
		return 1;
	case 302:
		leaveRoom(8220);
		return 1;
	case 303:
		leaveRoom(8130);
		return 1;
	case 304:
		if (f[kRoom8290Visited]) {
			say(4, 0, false);
			return 1;
		}
		f[kRoom8290Visited] = 1;
		leaveRoom(8290);
		return 1;
	case 305: {
		const bool watching = !f[kVivevOutside] && f[kRoom8410Progress] == 2;
		if (f[kSaturnHint] == 1) {
			say(5, 0, false);
			f[kSaturnHint] = 2;
		}
		if (watching)
			say(5, 1, false);
		leaveRoom(watching ? 8403 : 8400);
		return 1;
	}
	case 306:
		leaveRoom(8265);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
