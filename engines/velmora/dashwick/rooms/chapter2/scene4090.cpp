/*
 * Adds the exhibition room's behaviour to DashwickRoomScene, keeping all lasting state as flag
 * bytes in _story.museum. Looking at something sets its seen byte, which picks the next line's
 * variant (0 the first time, 1 afterwards) and switches hotspotName to the proper name. Taking
 * item 14 sets the byte that applyCustomBackgroundPatches reads to patch the showcase.
 */
#include "dashwick/rooms/chapter2/scene4090.h"

#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Bytes of the museum's story this room reads and writes.
const uint kWorkshopStage = 0;
const uint kEntered = 10;
const uint kItem15Examined = 15;
const uint kItem14Seen = 34;
const uint kItem14Taken = 35;
const uint kExhibitSeen = 41; ///< three bytes: hotspots 7, 8, 9

const uint8 kItem14 = 14;

} // namespace

Common::U32String Scene4090::hotspotName(uint8 hotspot) const {
	const uint8 *m = _story.museum;
	if (hotspot == 4 && m[kItem14Seen])
		return _strings.text(DashwickStrings::kTextMayanBowlsAndJars);
	// Hotspots 7 to 9 read bytes 41 to 43. For example, hotspot 8 checks m[42] and takes
	// kNames[1].
	if (hotspot >= 7 && hotspot <= 9 && m[kExhibitSeen + hotspot - 7]) {
		static const DashwickStrings::TextId kNames[3] = {DashwickStrings::kTextExhibitBucket,
		                                                  DashwickStrings::kTextTeapot,
		                                                  DashwickStrings::kTextExhibitBowl};
		return _strings.text(kNames[hotspot - 7]);
	}
	return DashwickRoomScene::hotspotName(hotspot);
}

bool Scene4090::applyCustomBackgroundPatches() {
	// Until item 14 is taken nothing is patched and the call succeeds. After that, patch 4's
	// result decides.
	return !_story.museum[kItem14Taken] || applyPatch(4);
}

void Scene4090::runCustomEntrySequence() {
	if (_story.museum[kEntered])
		return;
	_story.museum[kEntered] = 1;
	say(0, 0, false);
}

void Scene4090::resumeAmbientAudio(bool force) {
	if (force || !_audio.musicPlaying())
		_audio.playMusic(12, true, false);
}

void Scene4090::setupActorDepth(DashwickActor::RenderParams &params) const {
	params.depthThresholds[1] = 599;
	params.depthThresholds[2] = 374;
}

int Scene4090::dispatchCustomSceneAction(uint16 action) {
	uint8 *m = _story.museum;
	switch (action) {
	case 307:
	case 308: {
		const bool look = action == 307;
		if (m[kItem14Taken]) {
			say(look ? 5 : 6, look ? 2 : 3, false);
			return 1;
		}
		// Item 14 can be taken with either verb, but only while the workshop stage is exactly 1
		// and item 15 has been examined.
		if (m[kWorkshopStage] == 1 && m[kItem15Examined]) {
			say(6, 1, false);
			pickUp(kItem14, 6, 2, false, 255, 0);
			m[kItem14Taken] = 1;
			return 2;
		}
		if (look) {
			// The seen byte doubles as the variant, so the first look says variant 0 and later
			// looks say variant 1.
			say(5, m[kItem14Seen], false);
			m[kItem14Seen] = 1;
		} else {
			say(6, 0, false);
		}
		return 1;
	}
	case 313:
	case 315:
	case 317: {
		static const uint16 kTexts[3] = {10, 12, 13};
		// Actions 313, 315 and 317 give 0, 1 and 2, so each exhibit gets its own text and sets the
		// same byte that hotspotName reads.
		const uint exhibit = (action - 313) / 2;
		say(kTexts[exhibit], m[kExhibitSeen + exhibit], false);
		m[kExhibitSeen + exhibit] = 1;
		return 1;
	}
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
