// The boiler room in the last chapter: the burning boiler and its four
// wandering gauges, the way back down to the yard, and the steam lever,
// which sends the hero to the yard's pass-through scene once.

#include "dashwick/rooms/chapter6/scene8263.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/sound/audio.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

const uint8 kGaugeTop = 30;
const uint kAnimationPeriod = 60;

/** The sounds of the room's animations: (action, step, effect, volume). */
const struct {
	uint16 action;
	uint32 step;
	uint16 effect;
	uint8 volume;
} kFrameSounds[] = {
    {400, 13, 21, 80}, {302, 10, 73, 80}, {306, 16, 29, 100}, {306, 43, 29, 100}, {401, 3, 29, 100},
};

} // namespace

void Scene8263::prepareCustomGameplayLoop() {
	_boilerTick = _now;
	_boilerFrame = 41;
	_gaugeFrames[kGaugeA] = (uint8)_random.getRandomNumber(kGaugeTop);
	_gaugeFrames[kGaugeD] = (uint8)_random.getRandomNumber(kGaugeTop);
	_gaugeFrames[kGaugeB] = _gaugeFrames[kGaugeC] = kGaugeTop;
}

void Scene8263::runCustomEntrySequence() {
	if (loadedRoom == 8264)
		animateSteamLever(401, true, false);
	else
		beginRoomAnimation(400, 24, 24, nullptr, 0, true, kAnimationPeriod);
}

void Scene8263::advanceCustomGameplayLoop(uint32) {
	updateFinaleOutdoorAudio(0);
	if (advanceBoiler())
		stepGauges();
}

void Scene8263::stepGauges() {
	uint8 *g = _gaugeFrames;
	if (_random.getRandomBit()) {
		if (g[kGaugeA] < kGaugeTop)
			++g[kGaugeA];
	} else if (g[kGaugeA] > 1) {
		--g[kGaugeA];
	}
	if (_random.getRandomBit()) {
		if (g[kGaugeD] < kGaugeTop - 1)
			g[kGaugeD] += 2;
	} else if (g[kGaugeD] > 3) {
		g[kGaugeD] -= 2;
	}
	// The middle gauges rest at the top and dip now and then.
	const uint32 odds[2] = {9, 14};
	for (uint i = 0; i < 2; ++i) {
		uint8 &gauge = g[kGaugeB + i];
		gauge = gauge == kGaugeTop && _random.getRandomNumber(odds[i]) == 0 ? kGaugeTop - 2 : kGaugeTop;
	}
}

bool Scene8263::leverAtRest() const {
	return !(roomAnimationShown() && (_animationAction == 306 || _animationAction == 401));
}

void Scene8263::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	drawBoiler(surface, leverAtRest());
}

void Scene8263::resumeAmbientAudio(bool restart) {
	resumeFinaleOutdoorAudio(restart, 36, 20);
	_audio.playEffect(33, 70, 1, true);
}

void Scene8263::handleAnimationFrameHook() {
	for (const auto &sound : kFrameSounds) {
		if (sound.action == _animationAction && sound.step == _animationIndex)
			_audio.playEffect(sound.effect, sound.volume, 0, false);
	}
}

int Scene8263::dispatchCustomSceneAction(uint16 action) {
	const bool sceneDue = _story.finale[kRoom8260Stage] == 0;
	switch (action) {
	case 302:
		if (_skippingExit)
			leaveRoom(8261);
		else
			beginRoomAnimation(302, 25, 29, nullptr, 0, true, kAnimationPeriod);
		return 1;
	case 1302:
		leaveRoom(8261);
		return 1;
	case 306:
		animateSteamLever(306, false, sceneDue);
		return 1;
	case 1306:
		if (sceneDue)
			leaveRoom(8262);
		else
			say(26, 3, false);
		return 1;
	case 316:
		// Hotspot 7 is remarked on as in the fourth chapter, once and then again.
		return Scene6263::dispatchCustomSceneAction(action);
	case 1400:
		_position = Common::Point(252, 492);
		_walk.reset(_position, 0);
		_facing = 4;
		return 1;
	case 1401:
		standAtLever();
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
