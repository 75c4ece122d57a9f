// The desert station: the arrival from the shack, the passage, item 25 and
// the rescue film that ends the desert.

#include "dashwick/rooms/chapter3/scene5020.h"

#include "common/file.h"

#include "dashwick/rooms/animation_set.h"
#include "dashwick/sound/audio.h"
#include "dashwick/state/desert_bytes.h"

namespace Velmora {
namespace Dashwick {

namespace {

using Seq = DashwickSequence;

// Loaded into _ambientAnimations by loadCustomResources and drawn behind the hero by
// drawCustomBackgroundComposite; the entry count must match kAmbientAnimations.
const DashwickAnimationChunk kStation5020Animations[Scene5020::kAmbientAnimations] = {
    {7, 947}, {4, 452}, {5, 667}, {6, 47}, {8, 662},
};

// The desert bytes of the station.
const uint kSentOn = 0; ///< the hero went on from the arrival once
// Set by action 313 when item 25 is picked up; from then on the background gets patch 9 and
// hotspot 7 is cleared from the table, so the item neither shows nor answers clicks.
const uint kItem25Taken = 2;

const uint8 kStationSpot = 1;
const uint8 kItem25Hotspot = 7;
const uint kItem25Patch = 9;
// The walk target when the room is entered as 5022, and the point where action 1450 sets the hero
// down.
const Common::Point kPassagePoint(618, 386);

// The opening of the rescue film; buildRescueFilm follows it with either the closing or the
// restored lines and then kRescueFilmEnd.
const Seq::Command kRescueFilm[] = {
    {0, 2, 0, 0, 0, 11, nullptr},      {1, 0, 40, 0, 0, 11, nullptr},    {1, 91, 92, 0, 0, 11, nullptr},
    {5, 50, 1, 0, 0, 11, nullptr},     {1, 93, 128, 0, 0, 11, nullptr},  {6, 0, 0, 0, 0, 11, nullptr},
    {4, 50, 3, 1, 0, 25, nullptr},     {4, 50, 4, 1, 1, 11, nullptr},    {11, 77, 100, 0, 0, 11, nullptr},
    {1, 162, 163, 0, 0, 11, nullptr},  {5, 50, 5, 0, 0, 11, nullptr},    {1, 164, 253, 0, 0, 11, nullptr},
    {6, 0, 0, 0, 0, 11, nullptr},      {4, 50, 6, 3, 0, 28, nullptr},    {4, 50, 7, 3, 1, 11, nullptr},
    {2, 254, 0, 0, 0, 11, nullptr},    {4, 50, 8, 5, 1, 11, nullptr},    {4, 50, 9, 5, 0, 24, nullptr},
    {4, 50, 10, 5, 1, 11, nullptr},    {2, 40, 0, 0, 0, 11, nullptr},    {4, 50, 11, 0, 0, 11, nullptr},
    {8, 23, 100, 1, 0, 11, nullptr},   {11, 78, 100, 0, 0, 11, nullptr}, {1, 346, 374, 0, 0, 11, nullptr},
    {5, 50, 12, 0, 0, 22, nullptr},    {1, 375, 430, 0, 0, 11, nullptr}, {6, 0, 0, 0, 0, 11, nullptr},
    {2, 430, 0, 0, 0, 11, nullptr},    {4, 50, 13, 7, 0, 27, nullptr},   {4, 50, 14, 9, 0, 22, nullptr},
};

const Seq::Command kRescueFilmClosing[] = {
    {11, 79, 100, 0, 0, 11, nullptr},   {1, 454, 499, 0, 0, 11, nullptr},   {5, 50, 17, 17, 0, 27, nullptr},
    {5, 50, 18, 19, 0, 22, nullptr},    {1, 500, 699, 0, 0, 11, nullptr},   {5, 50, 20, 0, 0, 22, nullptr},
    {1, 700, 1173, 0, 0, 11, nullptr},  {5, 50, 21, 22, 0, 11, nullptr},    {1, 1174, 1379, 0, 0, 11, nullptr},
    {5, 50, 23, 23, 0, 28, nullptr},    {5, 50, 24, 24, 0, 11, nullptr},    {5, 50, 31, 0, 0, 11, nullptr},
    {1, 1380, 1524, 0, 0, 11, nullptr}, {6, 0, 0, 0, 0, 11, nullptr},       {4, 50, 32, 0, 0, 25, nullptr},
    {4, 50, 33, 0, 0, 11, nullptr},     {4, 50, 34, 0, 0, 25, nullptr},     {14, 5000, 0, 0, 0, 11, nullptr},
};

const Seq::Command kRescueFilmRestored[] = {
    {4, 50, 15, 7, 0, 27, nullptr},
    {4, 50, 16, 9, 0, 22, nullptr},
};

const Seq::Command kRescueFilmEnd = {17, 0, 0, 0, 0, 11, nullptr};

/** How far the frames of the edition with the portraits in their own file lie below those of the film. */
uint16 portraitEditionShift(uint16 frame) {
	static const struct {
		uint16 above;
		uint16 shift;
	} kShifts[] = {{453, 195}, {345, 172}, {161, 82}, {90, 49}};
	for (const auto &s : kShifts) {
		if (frame > s.above)
			return s.shift;
	}
	return 0;
}

template<size_t N>
void append(Common::Array<Seq::Command> &out, const Seq::Command (&commands)[N]) {
	for (const Seq::Command &c : commands)
		out.push_back(c);
}

// Still images map 254 to 172, 40 to 173 and any other to 259; a frame run moves both ends by the
// shift of its first frame, so the run 454 to 499 becomes 259 to 304.
void renumberForPortraitEdition(Common::Array<Seq::Command> &film) {
	for (Seq::Command &c : film) {
		if (c.op == Seq::kShowStill) {
			c.a = c.a == 254 ? 172 : c.a == 40 ? 173 : 259;
		} else if (c.op == Seq::kPlayFrames) {
			const uint16 shift = portraitEditionShift(c.a);
			c.a = (uint16)(c.a - shift);
			c.b = (uint16)(c.b - shift);
		}
	}
}

} // namespace

bool Scene5020::loadCustomResources() {
	return loadDashwickAnimations(_archive, _ambientAnimations, kStation5020Animations, kAmbientAnimations);
}

// Returns true without patching while item 25 is still in place; once it is taken, a failed patch
// fails the load.
bool Scene5020::applyCustomBackgroundPatches() {
	return !_story.desert[kItem25Taken] || applyPatch(kItem25Patch);
}

// Runs only after item 25 is taken; MIN stops a short table from being read past its end.
void Scene5020::applyCustomHotspotState() {
	if (!_story.desert[kItem25Taken])
		return;
	// Only the hotspot column: walk zones, lights and surfaces keep their values.
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		if (_table[i] == kItem25Hotspot)
			_table[i] = 0;
	}
}

// As 5021 the arrival plays as animation 450 with music 12; as 5022 the hero walks to the passage
// and action 400 follows; any other entry counts as a visit to the station's desert spot.
void Scene5020::runCustomEntrySequence() {
	if (loadedRoom == 5021) {
		// 26 entries for 25 frames: frame 0 is listed twice, so it is held for one extra step.
		static const uint8 kArrival[] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
		                                 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
		_audio.playMusic(12, false, false);
		beginRoomAnimation(450, 10, 25, kArrival, ARRAYSIZE(kArrival), true, 60);
	} else if (loadedRoom == 5022) {
		_audio.playMusic(22, true, false);
		_audio.setMusicVolume(100, 0);
		walkTo(kPassagePoint, 0);
		deferDesertAction(400);
	} else {
		visitDesertRoom(kStationSpot, 0);
	}
}

void Scene5020::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	drawAmbientAnimations(surface, _ambientAnimations, kAmbientAnimations);
}

// Returns 0 for actions this room does not handle, 1 when it handled them, and 2 after the pick-up
// of item 25.
int Scene5020::dispatchCustomSceneAction(uint16 action) {
	switch (action) {
	case 301:
		leaveDesertRoom(5010);
		return 1;
	case 309:
		if (!_story.desert[kDesertPassageUsed]) {
			_story.desert[kDesertPassageUsed] = 1;
			say(8, 0, false);
		} else if (skippingExit()) {
			leaveDesertRoom(5031);
			return 1;
		}
		{
			// 40 entries built as 0, 0, 1, ..., 38: the first frame is shown twice, as in the
			// arrival.
			uint8 frames[40] = {0};
			for (uint i = 1; i < ARRAYSIZE(frames); ++i)
				frames[i] = (uint8)(i - 1);
			beginRoomAnimation(309, 11, 39, frames, ARRAYSIZE(frames), true, 60);
		}
		return 1;
	case 313:
		_story.desert[kItem25Taken] = 1;
		pickUp(25, 12, 0, false, 255, 0);
		return 2;
	case 400:
		say(50, 0, false);
		deferDesertAction(410);
		return 1;
	case 410:
		startRescueFilm();
		return 1;
	case 1309:
		leaveDesertRoom(5031);
		return 1;
	case 1450:
		_position = kPassagePoint;
		_walk.reset(_position, 0);
		_facing = 3;
		if (!_story.desert[kSentOn]) {
			_story.desert[kSentOn] = 1;
			say(0, 0, false);
			leaveDesertRoom(5140);
		} else {
			visitDesertRoom(kStationSpot, 0);
		}
		return 1;
	default:
		return 0;
	}
}

// Only a film played in the room entered as 5022 marks the hero as escaped.
void Scene5020::finishCustomFilm() {
	if (loadedRoom == 5022)
		_escaped = true;
}

uint8 Scene5020::walkZone() const {
	const int x = _position.x, y = _position.y;
	// Returns zone 0 for a point off the room, a mask whose size does not match the record, or a
	// table shorter than 256 entries, so the lookup never reads out of range.
	if (x < 0 || y < 0 || x >= _record->width || y >= _record->height ||
	    (uint64)_mask.size() != (uint64)_record->width * _record->height || _baseTable.size() < 256)
		return 0;
	return _baseTable[_mask[(uint32)y * _record->width + x]];
}

float Scene5020::actorHeight() const {
	// Height falls linearly with x: about 264 at x 0 and about 177 at the passage point, x 618. In
	// zone 3 it drops a further 2 for each pixel above y 398, so y 388 takes off 20.
	float height = -0.14084508f * _position.x + 264.22534f;
	if (walkZone() == 3)
		height -= (398 - _position.y) * 2.0f;
	return height;
}

void Scene5020::buildRescueFilm(Common::Array<Seq::Command> &out, bool restoredContent, bool portraitFilms) {
	// Clearing first means the result never keeps commands from an earlier build. Renumbering runs
	// last, so it also covers the extension and the end command.
	out.clear();
	append(out, kRescueFilm);
	if (restoredContent)
		append(out, kRescueFilmRestored);
	else
		append(out, kRescueFilmClosing);
	out.push_back(kRescueFilmEnd);
	if (portraitFilms)
		renumberForPortraitEdition(out);
}

void Scene5020::startRescueFilm() {
	// The portrait edition is recognised by DATAVC00.000 being present. _filmCommands holds the
	// commands, and playFilm is handed only a pointer into it.
	buildRescueFilm(_filmCommands, restoredContent, Common::File::exists(Common::Path("DATAVC00.000")));
	playFilm(_filmCommands.data(), 'E', false, false);
}

} // namespace Dashwick
} // namespace Velmora
