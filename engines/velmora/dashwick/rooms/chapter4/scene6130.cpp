// The street corner with Vivev idling in the back: item 29 looked at and
// taken, and on the first visit the hero's remark and walk back out.

#include "dashwick/rooms/chapter4/scene6130.h"

#include "dashwick/sound/audio.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes of the corner.
const uint kRoom6370Visited = 1;
// Set to 1 by action 401. While it is 0, every entry that does not come from 6131 replays the
// remark, the walk and the exit.
const uint kRoom6130Left = 34;
// 0 means untouched, 1 means looked at (307) and 2 means taken (408). At 2, patch 4 is drawn and
// hotspot 4 is cleared.
const uint kCornerItem = 35;
// Patch 5 is applied only when this byte is exactly 2.
const uint kCornerPatch = 36;

} // namespace

Scene6130::Scene6130(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	// Sets Vivev's variant and area once, after the base scene has been built.
	_vivev.variant = 0;
	_vivev.area = 4;
}

bool Scene6130::loadCustomResources() {
	// Without his frames Vivev is simply not drawn.
	_vivevFrames.load(_archive, 6, 106);
	return true;
}

// Each patch runs only when its byte is 2, and a failing patch returns false. For example, item
// byte 2 with patch byte 0 applies patch 4, then the `!= 2` test returns true without patch 5.
bool Scene6130::applyCustomBackgroundPatches() {
	if (_story.town[kCornerItem] == 2 && !applyPatch(4))
		return false;
	return _story.town[kCornerPatch] != 2 || applyPatch(5);
}

void Scene6130::applyCustomHotspotState() {
	if (_story.town[kCornerItem] != 2)
		return;
	// Only the upper 256 entries are scanned. The size check stops early on a shorter table.
	for (uint32 i = 256; i < 512 && i < _table.size(); ++i) {
		if (_table[i] == 4)
			_table[i] = 0;
	}
}

void Scene6130::runCustomEntrySequence() {
	// Coming back from 6131 places the hero with no walk and skips the first-visit remark
	// entirely.
	if (loadedRoom == 6131) {
		_position = Common::Point(401, 375);
		_walk.reset(_position, 0);
		_facing = 5;
		return;
	}
	_facing = 1;
	if (!_story.town[kRoom6130Left]) {
		say(0, 0, false);
		deferTownAction(400);
	}
}

void Scene6130::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	_vivevFrames.draw(surface, _vivev.frame(partnerSpeaking(), (byte)speechFrame()), _cameraX, -_cameraY);
}

int Scene6130::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	switch (action) {
	case 301:
		say(1, town[kRoom6370Visited], false);
		return 1;
	case 302:
		leaveTownRoom(6350);
		return 1;
	case 304:
		leaveTownRoom(6090);
		return 1;
	case 306:
		say(4, (uint8)_random.getRandomBit(), false);
		return 1;
	case 307:
		// Variant 0 on the first look and 1 afterwards. The byte only moves from 0 to 1, so a
		// taken item keeps its 2.
		say(5, town[kCornerItem] ? 1 : 0, false);
		if (!town[kCornerItem])
			town[kCornerItem] = 1;
		return 1;
	case 308:
		// A take without an earlier look runs the look first, so the look line precedes the take
		// line.
		if (!town[kCornerItem])
			dispatchCustomSceneAction(307);
		say(6, 0, false);
		deferTownAction(408);
		return 1;
	case 400:
		walkTo(Common::Point(402, 374), 1, false, false, true);
		deferTownAction(401);
		return 1;
	case 401:
		town[kRoom6130Left] = 1;
		leaveTownRoom(6090);
		return 1;
	case 408:
		// Set before pickUp, so the taken state is recorded as soon as the pickup begins.
		town[kCornerItem] = 2;
		pickUp(29, 6, 1, false, 0xFF, 0);
		return 2;
	default:
		return 0;
	}
}

void Scene6130::setupActorDepth(DashwickActor::RenderParams &params) const {
	params.depthThresholds[1] = 480;
	params.depthThresholds[2] = 599;
}

int8 Scene6130::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	// A plain look at hotspot 4 after the first look returns 0 instead of the given approach.
	if (hotspot == 4 && !use && !item && _story.town[kCornerItem])
		return 0;
	return approach;
}

} // namespace Dashwick
} // namespace Velmora
