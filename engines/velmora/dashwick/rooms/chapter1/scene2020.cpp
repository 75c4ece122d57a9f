// The hospital ward: the opening and escape films, the items of the ward,
// the chart swap, the decoy in the bed, the passage to the storeroom and the
// walk-off at the lower left edge.

#include "dashwick/rooms/chapter1/scene2020.h"

#include "common/file.h"
#include "common/textconsole.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

using Seq = DashwickSequence;
using Cmd = DashwickSequence::Command;

// The bytes of the hospital block this room keeps.
enum HospitalByte : uint8 {
	// Indices into _story.hospital; 5 and 6 are not used by this room.
	kItem13Taken = 0,
	kItem8Taken = 1,
	kItem7Taken = 2,
	kItem5Taken = 3,
	kExitUnlocked = 4,
	// Counts the passages taken at action 332, capped at 2; while it is 0, hotspot 8 prefers look.
	kExitUses = 7,
	kChartSwapped = 8,
	kItemPlaced = 9,
	kDecoyBuilt = 10,
	// Selects the later variants of many of the room's lines and is required for the escape.
	kWasSentBack = 11,
	kItem19Examined = 12
};

// The inventory's chapter-one states this room reads.
const uint kGlassState = 0;
// Indices into _inventory.hospitalStates.
const uint kChartState = 3;
const uint kHeadState = 4;

const uint8 kNoSpeaker = 11;
// Time per animation frame in _now units; it is also the tick of the ping-pong animation and of
// the blink period.
const uint32 kFrameTime = 80;
// When the hero's y exceeds 502, the bedside is drawn in the background pass, behind him;
// otherwise it is drawn over him.
const int kLowRow = 502;

// The film commands in the notation of the room's film tables.
constexpr Cmd movie(uint16 n, uint16 part = 0) { return {Seq::kLoadFilm, n, part, 0, 0, kNoSpeaker, nullptr}; }
constexpr Cmd frames(uint16 first, uint16 last, uint8 mode = 0) {
	return {Seq::kPlayFrames, first, last, mode, 0, kNoSpeaker, nullptr};
}
constexpr Cmd still(uint16 frame, uint16 fromPart2 = 0) {
	return {Seq::kShowStill, frame, fromPart2, 0, 0, kNoSpeaker, nullptr};
}
constexpr Cmd portrait(uint16 text, uint16 variant, uint8 picture, uint8 hold, uint8 colour) {
	return {Seq::kSpeakWithPortrait, text, variant, picture, hold, colour, nullptr};
}
constexpr Cmd line(uint16 text, uint16 variant, uint8 pose, uint8 hold, uint8 colour) {
	return {Seq::kSpeak, text, variant, pose, hold, colour, nullptr};
}
// Marks the tables' waits for the speech before it; it is a kSetPortrait command with every
// argument zero.
constexpr Cmd waitSpeech() { return {Seq::kSetPortrait, 0, 0, 0, 0, kNoSpeaker, nullptr}; }
constexpr Cmd music(uint16 cue, uint16 volume, uint8 loop, uint8 loud) {
	return {Seq::kPlayMusic, cue, volume, loop, loud, kNoSpeaker, nullptr};
}
constexpr Cmd effect(uint16 cue, uint16 volume, uint8 channel, uint8 loop) {
	return {Seq::kPlayEffect, cue, volume, channel, loop, kNoSpeaker, nullptr};
}
constexpr Cmd musicEffect(uint16 cue, uint16 volume, uint8 channel, uint8 loop) {
	return {Seq::kPlayMusicEffect, cue, volume, channel, loop, kNoSpeaker, nullptr};
}
constexpr Cmd waitEffect(uint16 ms) { return {Seq::kWaitForEffect, ms, 0, 0, 0, kNoSpeaker, nullptr}; }
constexpr Cmd stopEffects() { return {Seq::kStopEffect, 0, 0, 0, 0, kNoSpeaker, nullptr}; }
constexpr Cmd wait(uint16 ms) { return {Seq::kWait, ms, 0, 0, 0, kNoSpeaker, nullptr}; }
constexpr Cmd end() { return {Seq::kEnd, 0, 0, 0, 0, kNoSpeaker, nullptr}; }

// Frame numbers here follow one continuous movie 9; adaptGogFilm moves frames 1608 and up into
// parts 2 to 4 for the split data set.
const Cmd kOpeningFilm[] = {
    movie(9), music(11, 100, 0, 0), frames(0, 28), portrait(83, 0, 1, 0, 14), portrait(83, 1, 3, 0, 11),
    portrait(83, 2, 1, 0, 14), portrait(83, 3, 3, 0, 11), portrait(83, 4, 1, 0, 14), portrait(83, 5, 5, 0, 14),
    line(83, 6, 0, 0, 14), frames(65, 105, 2), music(29, 100, 0, 0), frames(106, 214), effect(25, 40, 1, 1),
    portrait(83, 7, 7, 0, 13), frames(222, 254), music(25, 100, 1, 0), portrait(83, 8, 9, 0, 14),
    portrait(83, 9, 11, 0, 13), portrait(83, 10, 9, 0, 14), portrait(83, 11, 11, 0, 13), stopEffects(),
    frames(1608, 1632), line(83, 12, 0, 0, 14), frames(1633, 1687, 2), portrait(83, 13, 5, 0, 14),
    music(26, 100, 0, 0), portrait(83, 14, 5, 1, 11), portrait(83, 15, 5, 0, 14), line(83, 16, 0, 0, 14),
    frames(1632, 1687, 2), music(27, 100, 1, 0), frames(1688, 1713), portrait(83, 17, 15, 0, 36), frames(302, 324),
    portrait(83, 18, 13, 0, 36), effect(22, 100, 0, 0), frames(336, 350), line(83, 19, 19, 0, 27),
    line(83, 20, 20, 0, 13), line(83, 21, 21, 0, 22), line(83, 22, 22, 0, 13), frames(351, 990), waitSpeech(),
    portrait(83, 23, 15, 0, 36), frames(1003, 1025), portrait(83, 24, 17, 0, 37), frames(1038, 1117),
    portrait(83, 25, 19, 0, 27), effect(23, 100, 0, 0), frames(1129, 1146), line(83, 26, 0, 0, 22),
    frames(1147, 1208), waitSpeech(), portrait(83, 27, 21, 0, 22), portrait(83, 28, 23, 0, 27),
    effect(24, 100, 0, 0), frames(1232, 1270), line(83, 29, 0, 0, 14), frames(1271, 1300), line(83, 30, 0, 0, 36),
    music(24, 100, 1, 0), frames(1301, 1360), line(83, 31, 0, 0, 14), frames(1361, 1560), music(11, 100, 0, 0),
    line(83, 32, 0, 0, 14), frames(1561, 1590), waitSpeech(), portrait(83, 33, 25, 0, 14),
    portrait(83, 34, 27, 0, 11), end()};

const Cmd kPassageFilm[] = {
    movie(1), music(28, 100, 1, 0), effect(19, 100, 0, 0), frames(0, 151), stopEffects(), effect(21, 100, 1, 1),
    portrait(70, 0, 1, 0, 11), stopEffects(), effect(20, 100, 0, 0), frames(163, 315), music(11, 100, 0, 0), end()};

// Played when the decoy is built; finishCustomFilm then removes items 7, 14 and 17.
const Cmd kDecoyFilm[] = {movie(3), effect(26, 100, 0, 0), frames(0, 75), end()};

const Cmd kSentBackFilm[] = {
    movie(5), music(21, 100, 0, 0), effect(11, 100, 0, 0), frames(0, 204), stopEffects(), portrait(81, 0, 0, 0, 27),
    frames(204, 310), effect(12, 100, 0, 0), frames(311, 318), wait(2000), frames(318, 388),
    portrait(81, 1, 0, 0, 27), music(22, 100, 0, 0), frames(388, 412), effect(13, 100, 0, 0), frames(413, 496),
    line(81, 2, 0, 0, 11), frames(497, 531), waitSpeech(), effect(15, 100, 0, 0), waitEffect(3000),
    effect(14, 100, 0, 0), wait(1000), line(81, 3, 0, 0, 11), frames(531, 590), line(81, 4, 0, 0, 11),
    frames(591, 679), waitSpeech(), music(11, 100, 0, 0), end()};

// Chains movies 6, 2 and 7; when it ends, _escaped is set and the music stops.
const Cmd kEscapeFilm[] = {
    movie(6), music(23, 100, 0, 0), effect(39, 80, 0, 0), frames(0, 118), line(82, 0, 0, 0, 11), frames(119, 160),
    line(82, 1, 0, 0, 11), frames(161, 210), line(82, 2, 0, 0, 14), frames(211, 248), waitSpeech(),
    music(24, 100, 1, 0), line(82, 3, 3, 0, 11), line(82, 4, 4, 0, 14), line(82, 5, 5, 0, 11), frames(249, 649, 1),
    stopEffects(), effect(40, 100, 0, 0), frames(650, 950), movie(2), music(18, 100, 1, 0), musicEffect(30, 1, 1, 1),
    effect(16, 100, 0, 0), frames(0, 100), line(80, 0, 0, 0, 14), line(80, 2, 0, 0, 11), frames(101, 400),
    effect(18, 20, 0, 0), frames(401, 719, 3), waitSpeech(), frames(875, 932), stopEffects(),
    portrait(80, 3, 1, 0, 14), frames(820, 863), portrait(80, 4, 3, 0, 11), portrait(80, 5, 1, 0, 14),
    portrait(80, 6, 3, 0, 11), portrait(80, 7, 1, 0, 14), musicEffect(30, 1, 1, 1), line(80, 8, 8, 0, 11),
    line(80, 9, 9, 0, 14), line(80, 10, 10, 0, 11), line(80, 11, 11, 0, 14), frames(200, 719, 1), stopEffects(),
    portrait(80, 12, 3, 0, 11), portrait(80, 13, 3, 1, 14), musicEffect(30, 1, 1, 1), effect(17, 100, 0, 0),
    line(80, 14, 0, 0, 14), frames(720, 819), waitSpeech(), stopEffects(), movie(7), music(31, 100, 1, 0),
    frames(0, 36), portrait(84, 1, 0, 0, 36), portrait(84, 2, 0, 0, 27), portrait(84, 3, 0, 0, 36),
    portrait(84, 4, 0, 0, 27), portrait(84, 5, 0, 0, 36), portrait(84, 6, 0, 0, 27), portrait(84, 7, 0, 0, 36),
    effect(44, 60, 0, 0), frames(37, 40), line(84, 8, 0, 0, 37), frames(41, 236), waitSpeech(),
    portrait(84, 9, 1, 0, 36), portrait(84, 10, 3, 0, 37), portrait(84, 11, 5, 0, 36), portrait(84, 12, 3, 0, 37),
    portrait(84, 13, 5, 0, 36), portrait(84, 14, 3, 0, 37), portrait(84, 15, 3, 1, 36), portrait(84, 16, 5, 0, 36),
    frames(272, 284), line(84, 17, 0, 0, 36), frames(285, 371), waitSpeech(), wait(1000), end()};

// The stills shown before the opening film's portraits in the split data set, by variant.
const uint16 kOpeningStills[] = {29,  42,   43,   44,   45, 53,   0,    216,  255, 257, 258, 259,
                                 0,   260,  260,  260,  0,  302,  325,  0,    0,   0,   0,   991,
                                 1026, 1118, 0,    1209, 1222, 0, 0, 0, 0, 1591, 1598};
// The stills before the escape's last portraits (variants 9 to 16).
const uint16 kFarewellStills[] = {236, 237, 238, 239, 240, 241, 241, 242};

// Reply codes for item (row) on hotspot (column), both 1 to 19.
const uint8 kDefaultReplies[19][19] = {
    {3, 17, 3, 3, 3, 5, 5, 19, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {3, 17, 3, 3, 3, 17, 5, 19, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {3, 17, 3, 3, 3, 5, 5, 19, 5, 5, 4, 5, 5, 5, 5, 5, 5, 5, 5},
    {3, 17, 3, 3, 3, 5, 5, 19, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {3, 15, 3, 3, 3, 0, 5, 19, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {3, 17, 3, 3, 3, 5, 5, 19, 0, 0, 5, 5, 3, 3, 5, 5, 5, 5, 1},
    {3, 15, 3, 3, 3, 1, 1, 19, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 31},
    {3, 17, 3, 3, 3, 1, 1, 19, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {29, 15, 29, 29, 29, 5, 29, 19, 29, 29, 29, 0, 29, 29, 29, 29, 29, 29, 29},
    {3, 0, 3, 3, 3, 5, 5, 19, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 17},
    {5, 17, 3, 3, 15, 5, 5, 19, 17, 17, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {5, 17, 17, 3, 3, 5, 5, 19, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {17, 0, 3, 3, 3, 5, 5, 19, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17},
    {5, 17, 3, 3, 3, 5, 5, 19, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0},
    {5, 0, 15, 3, 3, 5, 5, 19, 1, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {5, 17, 3, 3, 3, 5, 5, 19, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 24},
    {5, 17, 3, 3, 3, 5, 5, 19, 3, 3, 5, 5, 3, 3, 5, 3, 3, 3, 0},
    {5, 15, 3, 3, 15, 5, 5, 19, 5, 5, 5, 0, 5, 5, 5, 5, 5, 5, 5},
    {3, 17, 3, 3, 3, 5, 5, 19, 3, 3, 5, 5, 3, 3, 5, 5, 5, 5, 5},
};

// Frames of animation 332 on which a footstep sounds.
const uint8 kPassageFootsteps[] = {21, 35, 41};

/** The walk-off's frame list: out to the edge, a look round, and back. */
const uint8 kWalkOffFrames[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                19, 19, 19, 19, 18, 17, 16, 15, 14, 20, 21, 22, 23, 24, 24, 24, 24, 24, 24, 23,
                                22, 21, 20, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};
static_assert(sizeof(kWalkOffFrames) == 58, "the walk-off plays 58 frames");

/** The chart swap's frame list: 0 to 34 and back to 0. */
struct ChartSwapFrames {
	// 35 entries rise from 0 to 34, then 34 fall from 33 to 0: list[35] is 33 and list[68] is 0.
	uint8 list[69];
	constexpr ChartSwapFrames() : list() {
		for (int i = 0; i < 35; ++i)
			list[i] = (uint8)i;
		for (int i = 0; i < 34; ++i)
			list[35 + i] = (uint8)(33 - i);
	}
};
constexpr ChartSwapFrames kChartSwapFrames;

/** The entry frames of sub-room 2022. */
const uint8 kReturnFrames[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Where the hero enters room 2060, both after the passage film and when the exit is skipped.
const Common::Point kPassageEntry(419, 546);

} // namespace

Scene2020::Scene2020(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : HospitalRoom(audio, inventory, strings, type) {}

// --- Films -------------------------------------------------------------------------

const DashwickSequence::Command *Scene2020::hospitalFilm(HospitalFilm film) {
	// kEscape, and any value outside the enum, gets the escape film.
	switch (film) {
	case kOpening:
		return kOpeningFilm;
	case kPassage:
		return kPassageFilm;
	case kDecoy:
		return kDecoyFilm;
	case kSentBack:
		return kSentBackFilm;
	case kEscape:
		break;
	}
	return kEscapeFilm;
}

// Rewrites a film for the split data set, where movies hold their frames in parts. current and
// part track the loaded movie and part, and inPart inserts a load of the wanted part whenever it
// changes. Portraits of movie 9 reload part 1 and get a still from kOpeningStills by variant;
// portraits of movie 7 with variants 9 to 16 get a farewell still first. The end command is left
// out of the loop and appended once.
void Scene2020::adaptGogFilm(const DashwickSequence::Command *list, Common::Array<DashwickSequence::Command> &out) {
	out.clear();
	uint16 current = 0;
	uint16 part = 1;
	// Frames of another part load that part first.
	const auto inPart = [&out, &current, &part](uint16 wanted) {
		if (wanted != part)
			out.push_back(movie(current, wanted));
		part = wanted;
	};
	for (const Cmd *c = list; c->op != Seq::kEnd; ++c) {
		Cmd command = *c;
		if (command.op == Seq::kLoadFilm) {
			current = command.a;
			part = 1;
		} else if (command.op == Seq::kPlayFrames && current == 9) {
			uint16 wanted = 1;
			// In movie 9, 1608 becomes part 2 frames 0 to 23, 1632 and 1633 become part 3 frames 0
			// to 54, and 1688 becomes part 4 frames 0 to 24; frames 222 to 1147 shift one frame
			// later within part 1.
			if (command.a == 1608) {
				wanted = 2, command.a = 0, command.b = 23;
			} else if (command.a == 1632 || command.a == 1633) {
				wanted = 3, command.a = 0, command.b = 54;
			} else if (command.a == 1688) {
				wanted = 4, command.a = 0, command.b = 24;
			} else if (command.a == 65) {
				command.a = 66;
			} else if (command.a == 106) {
				command.b = 215;
			} else if (command.a >= 222 && command.a <= 1147) {
				++command.a, ++command.b;
			}
			inPart(wanted);
		} else if (command.op == Seq::kSpeakWithPortrait && current == 9) {
			if (part != 1) {
				out.push_back(movie(9));
				part = 1;
			}
			if (command.b < ARRAYSIZE(kOpeningStills))
				out.push_back(still(kOpeningStills[command.b]));
		} else if (command.op == Seq::kPlayFrames && current == 2) {
			// In movie 2, frames from 820 up are dropped, so frames(875, 932) vanishes.
			if (command.a > 819)
				continue;
			// Example: frames(401, 719, 3) becomes frames(201, 519, 3) in part 3, with a part load
			// first if part 3 is not loaded.
			if (command.a >= 720) {
				inPart(4);
				command.a -= 720, command.b -= 720;
			} else if (command.a >= 200) {
				inPart(3);
				command.a -= 200, command.b -= 200;
			} else if (command.a == 101 && command.b >= 200) {
				out.push_back(frames(101, 199, command.c));
				inPart(3);
				command.a = 0, command.b -= 200;
			} else {
				inPart(1);
			}
		} else if (command.op == Seq::kSpeakWithPortrait && current == 2 && command.c) {
			// Movie 2 portraits with a picture get a still from fromPart2 storage, index 0 for
			// picture 1 and 1 otherwise; picture 1 then becomes 3, and the others become 1.
			out.push_back(still(command.c == 1 ? 0 : 1, 1));
			command.c = command.c == 1 ? 3 : 1;
		} else if (command.op == Seq::kSpeakWithPortrait && current == 7 && command.b >= 9 &&
		           command.b - 9u < ARRAYSIZE(kFarewellStills)) {
			out.push_back(still(kFarewellStills[command.b - 9]));
		}
		out.push_back(command);
	}
	out.push_back(end());
}

// Clears the running action, frames and speech so the film starts alone. The adaptation happens
// only when DATAVC00.000 exists; the adapted copy lives in the member _adaptedFilm, so the pointer
// given to playFilm stays valid after this call.
void Scene2020::startHospitalFilm(HospitalFilm which) {
	_animationAction = 0;
	_film = which;
	_animationFrames.clear();
	_speech.reset();
	const Cmd *list = hospitalFilm(which);
	if (Common::File::exists(Common::Path("DATAVC00.000"))) {
		adaptGogFilm(list, _adaptedFilm);
		list = _adaptedFilm.data();
	}
	playFilm(list, 'B', false, false);
}

// Called when a film ends, and each film sets up what follows. All films but the escape then
// restart music 11 and the looping music effect 30.
void Scene2020::finishCustomFilm() {
	switch (_film) {
	case kOpening:
		line(0, 0);
		_entryStep = 1;
		break;
	case kPassage:
		changeRoom(2060, kPassageEntry, 3);
		break;
	case kDecoy:
		_story.hospital[kDecoyBuilt] = 1;
		// The decoy consumes items 7, 14 and 17, the ones action 340 checks for.
		for (uint8 item : {7, 14, 17})
			_inventory.remove(item);
		rebuildOrFail("Cannot build Dashwick hospital decoy");
		walkTo(Common::Point(404, 456), 1, false, true, true);
		_entryStep = 6;
		break;
	case kSentBack:
		line(81, 5);
		_entryStep = 5;
		break;
	case kEscape:
		_escaped = true;
		_audio.stopMusic();
		return;
	}
	_audio.playMusic(11, false, false);
	_audio.playMusicEffect(30, 1, 1, true);
}

// --- Starting and entering ------------------------------------------------------------

void Scene2020::start(uint32 now) {
	// Gives starting items 1 to 4, plays the opening film and then runs the ordinary resume; the
	// opening's end starts the entry steps at 1.
	_now = _lastUpdate = now;
	_idleHead.reset(now);
	_idleBody.reset(now);
	for (uint8 item : {1, 2, 3, 4})
		_inventory.add(item, true);
	_inventory.takeAnnouncedItem();
	_facing = 7;
	startHospitalFilm(kOpening);
	resume();
}

void Scene2020::resumeAmbientAudio(bool force) {
	HospitalRoom::resumeAmbientAudio(force);
	// Adds the looping music effect 30, at volume 1 on channel 1, over the shared ambient audio.
	_audio.playMusicEffect(30, 1, 1, true);
}

void Scene2020::runCustomEntrySequence() {
	// A glass filled elsewhere turns from state 1 to 2 on each entry, before the sub-room's own
	// sequence.
	carryGlass();
	switch (loadedRoom) {
	case 2022:
		beginRoomAnimation(2022, 23, 13, kReturnFrames, ARRAYSIZE(kReturnFrames), true, kFrameTime);
		break;
	case 2023:
		startHospitalFilm(kSentBack);
		break;
	default:
		_audio.playEffect(48, 100, 0, false);
		break;
	}
}

void Scene2020::setCameraX(int x) {
	// The clamp range of 156 to width minus view width needs a background at least 156 pixels
	// wider than the view; a background 400 wider clamps x to 156..400.
	if (_background.w < kViewWidth + 156)
		error("Dashwick hospital ward is narrower than its camera range");
	_cameraX = CLIP<int>(x, 156, _background.w - kViewWidth);
}

// --- Hotspots -----------------------------------------------------------------------

bool Scene2020::preferLook(uint8 hotspot) const {
	if (hotspot == 8)
		return _story.hospital[kExitUses] == 0;
	return HospitalRoom::preferLook(hotspot);
}

// Pending entry steps keep the room busy.
bool Scene2020::busy() const { return HospitalRoom::busy() || _entryStep != 0; }

Common::U32String Scene2020::hotspotName(uint8 hotspot) const {
	// Hotspot 9 takes the fake chart's name once swapped; hotspot 10 takes the name from
	// itemName(1, 6) once an item is placed.
	if (hotspot == 9 && _story.hospital[kChartSwapped])
		return _strings.lookup("interface.fakeChart");
	if (hotspot == 10 && _story.hospital[kItemPlaced])
		return _strings.itemName(1, 6);
	return HospitalRoom::hotspotName(hotspot);
}

// Items and hotspots run from 1 to 19, and anything else gets reply 1. Example: item 7 on hotspot
// 19 reads row 6, column 18, giving 31.
uint16 Scene2020::defaultItemAction(uint8 item, uint8 hotspot) const {
	if (item < 1 || item > 19 || hotspot < 1 || hotspot > 19)
		return 1;
	return kDefaultReplies[item - 1][hotspot - 1];
}

// _table holds two 256-byte halves: in the first, values above 4 become 0; the second is remapped
// from the story flags.
void Scene2020::applyCustomHotspotState() {
	const uint8 *h = _story.hospital;
	const uint hotspots = 256;
	// A table shorter than both halves is left as it is.
	if (_table.size() < 2 * hotspots)
		return;
	for (uint c = 0; c < hotspots; ++c) {
		if (_table[c] > 4)
			_table[c] = 0;
		byte &spot = _table[hotspots + c];
		const byte was = spot;
		// The rules apply in order. Example: spot 21 becomes 11 once the decoy is built, and
		// otherwise 5, or 19 with item 7 taken; spot 11 stays 0 until the decoy exists.
		if ((was == 3 && h[kItem13Taken]) || (was == 4 && h[kItem8Taken]) || (was == 7 && h[kItem5Taken]) ||
		    (was == 11 && !h[kDecoyBuilt]))
			spot = 0;
		else if ((was == 20 || was == 21) && h[kDecoyBuilt])
			spot = 11;
		else if (was == 5 || was == 21)
			spot = h[kItem7Taken] ? 19 : 5;
		else if (was == 20)
			spot = 19;
	}
}

// --- Resources and the picture ----------------------------------------------------------

bool Scene2020::loadCustomResources() {
	// Stops at the first failed load, which fails the whole room load.
	return loadForeground(0, 12, false) && loadForeground(1, 14, false) && loadForeground(2, 11, true) &&
	       loadForeground(3, 15, false) && _placedItemOverlay.load(_archive, 5, 1) &&
	       _pingPongAnimation.load(_archive, 22, 19) && _chartOverlay.load(_archive, 17, 1) &&
	       _archive.readVariableChunk(20, _blinkPatches[0]) && _archive.readVariableChunk(21, _blinkPatches[1]);
}

bool Scene2020::applyBlinkPatch(uint index) { return applyDashwickPatch(_blinkPatches[index], _background, 0, 0); }

bool Scene2020::applyCustomBackgroundPatches() {
	const uint8 *h = _story.hospital;
	const struct {
		uint8 byte;
		uint8 chunk;
	} taken[] = {{kItem13Taken, 8}, {kItem8Taken, 9}, {kItem7Taken, 7}, {kItem5Taken, 6}, {kDecoyBuilt, 13}};
	for (const auto &t : taken) {
		if (h[t.byte] && !applyPatch(t.chunk))
			return false;
	}
	// Chunk 11 and both blink frames are applied every time, after the flag patches.
	return applyPatch(11) && applyBlinkPatch(1) && applyBlinkPatch(0);
}

bool Scene2020::chartShown() const {
	// The chart overlay hides only during swap animation 339, once past index 0 and while frames
	// remain; at frame 1, patch 18 also clears the chart from the background.
	return !(_animationAction == 339 && !_animationFrames.empty() && _animationIndex != 0);
}

void Scene2020::drawBedside(Graphics::ManagedSurface &surface) {
	_pingPongAnimation.draw(surface, _pingPongFrame, _cameraX, 0);
	drawForeground(surface, 2);
	if (chartShown())
		_chartOverlay.draw(surface, 0, _cameraX, 0);
}

void Scene2020::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	// The bedside is drawn here only when the hero stands below row 502, and drawRoomComposite
	// draws it otherwise, so one of the two passes draws it.
	if (_story.hospital[kItemPlaced])
		_placedItemOverlay.draw(surface, 0, _cameraX, 0);
	if (_position.y > kLowRow)
		drawBedside(surface);
}

void Scene2020::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	drawRoomComposite(surface, true);
}

void Scene2020::drawRoomComposite(Graphics::ManagedSurface &surface, bool foreground) {
	// The background pass draws nothing here; the foreground pass adds the bedside and the left
	// and right foreground layers.
	if (!foreground)
		return;
	if (_position.y <= kLowRow)
		drawBedside(surface);
	// Foreground 3 replaces 1 once the decoy is built.
	if (_position.x < 600 && _position.y <= 433)
		drawForeground(surface, _story.hospital[kDecoyBuilt] ? 3 : 1);
	if (_position.x > 1000)
		drawForeground(surface, 0);
}

float Scene2020::actorHeight() const {
	// Two linear fits split at x 864: at y 500, x 900 gives about 411 and x 500 gives about 330;
	// heroFootstep scales its volume from this.
	if (_position.x >= 864)
		return 0.4444444f * _position.y + 188.7778f;
	return 1.2638889f * _position.y - 302.06946f;
}

// --- The frame ----------------------------------------------------------------------

void Scene2020::advanceCustomGameplayLoop(uint32) {
	// Entry steps and deferred markers advance only while the hero neither speaks nor walks, so
	// each one waits for the line or walk before it.
	if (!speaking() && !walking()) {
		if (_entryStep)
			runEntryStep();
		serveMarker();
	}
	stepPingPong();
	// The blink: 17 ticks of the first patch, 9 of the second.
	if (!applyBlinkPatch((_now / kFrameTime) % 26 <= 16 ? 0 : 1))
		warning("Dashwick hospital ward: the blink patch does not fit");
}

void Scene2020::stepPingPong() {
	// Moves one step per tick. At rest at 0 or 18, it starts only on a 1-in-50 roll, and reaching
	// either end reverses the step; with a step of 1, frame 0 climbs to 18 in 18 ticks.
	if (_now - _pingPongTick < kFrameTime)
		return;
	_pingPongTick = _now;
	if ((_pingPongFrame == 0 || _pingPongFrame >= 18) && _random.getRandomNumber(49) != 0)
		return;
	_pingPongFrame = (uint8)CLIP<int>(_pingPongFrame + _pingPongStep, 0, 18);
	if (_pingPongFrame == 0 || _pingPongFrame == 18)
		_pingPongStep = -_pingPongStep;
}

void Scene2020::runEntryStep() {
	const uint8 step = _entryStep;
	// Steps 1 to 3 chain to the next step, while 4 to 7 end the chain. After the opening, step 1
	// faces 4 and says 0.1, step 2 walks, step 3 says 0.2, and step 4 faces 3 and says 0.3.
	_entryStep = step >= 1 && step <= 3 ? step + 1 : 0;
	switch (step) {
	case 1:
		_facing = 4;
		line(0, 1);
		break;
	case 2:
		walkTo(Common::Point(1075, 599), kNoFacing, false, false, true);
		break;
	case 3:
		line(0, 2);
		break;
	case 4:
		_facing = 3;
		line(0, 3);
		break;
	case 5:
		_facing = 4;
		line(81, 6);
		break;
	case 6:
		line(36, 4);
		break;
	case 7:
		line(42, _story.hospital[kWasSentBack] ? 5 : 4);
		break;
	default:
		break;
	}
}

void Scene2020::serveMarker() {
	// Runs deferred actions in stages kept in _inventoryStage. Each stage waits for the animation
	// frames to end and, through the caller, for speech and walking.
	switch (_animationAction) {
	case 340:
		if (!_animationFrames.empty())
			break;
		// Stage 0 walks to (531, 416); the next call after the walk plays the decoy film.
		if (_inventoryStage == 0) {
			walkTo(Common::Point(531, 416), 3, false, true, true);
			_inventoryStage = 1;
		} else {
			startHospitalFilm(kDecoy);
		}
		break;
	case 342:
		if (_animationFrames.empty())
			startHospitalFilm(kEscape);
		break;
	case 351:
		if (!_animationFrames.empty())
			break;
		if (_inventoryStage == 0) {
			line(42, 3);
			_inventoryStage = 1;
		} else if (_inventoryStage == 1) {
			walkTo(Common::Point(40, 599), 5, true, false, true);
			_inventoryStage = 2;
		} else {
			beginRoomAnimation(351, 10, 25, kWalkOffFrames, ARRAYSIZE(kWalkOffFrames), true, kFrameTime);
		}
		break;
	default:
		break;
	}
}

void Scene2020::handleAnimationFrameHook() {
	const uint32 at = _animationIndex;
	const Common::Point point(760, 200);
	switch (_animationAction) {
	case 335:
		if (at == 15)
			_audio.playEffectAt(46, point, 100, 0, false);
		break;
	case 339:
		// Frame 1 of the chart swap clears the chart from the background with patch 18; a failure
		// is fatal.
		if (at == 1 && !applyPatch(18))
			error("Cannot clear Dashwick hospital chart");
		if (at == 16)
			_audio.playEffectAt(45, point, 100, 0, false);
		if (at == 47)
			_audio.playEffectAt(46, point, 100, 0, false);
		break;
	case 332:
		for (uint8 step : kPassageFootsteps) {
			if (at == step)
				heroFootstep();
		}
		break;
	default:
		break;
	}
}

void Scene2020::finishCustomAnimation(uint16 action) {
	switch (action) {
	case 332:
		startHospitalFilm(kPassage);
		break;
	case 335:
		_story.hospital[kItemPlaced] = 1;
		_inventory.remove(6);
		line(31, 1);
		rebuildOrFail("Cannot update Dashwick hospital chart");
		break;
	case 339:
		// The swap trades item 16 for item 6.
		_story.hospital[kChartSwapped] = 1;
		_inventory.remove(16);
		pickUp(6, 35, 0, false, 255, 0);
		rebuildOrFail("Cannot update Dashwick hospital chart");
		break;
	case 351:
		walkTo(Common::Point(313, 532), 4, true, false, true);
		_entryStep = 7;
		break;
	case 2022:
		_facing = 3;
		break;
	default:
		break;
	}
}

// --- Actions ------------------------------------------------------------------------

int Scene2020::dispatchCustomSceneAction(uint16 action) {
	// Returns 0 for actions this room does not handle, 1 for handled ones and 2 for the pickups.
	uint8 *h = _story.hospital;
	const uint8 sentBack = h[kWasSentBack];
	switch (action) {
	case 302:
		// Being sent back shifts the variant range from 0..2 to 3..5.
		line(2, (uint8)(_random.getRandomNumber(2) + (sentBack ? 3 : 0)));
		return 1;
	case 303:
		line(3, (uint8)(_random.getRandomBit() + (sentBack ? 2 : 0)));
		return 1;
	case 305:
		h[kItem13Taken] = 1;
		pickUp(13, 62, 0, true, 255, 0);
		return 2;
	case 307:
		h[kItem8Taken] = 1;
		pickUp(8, 57, 0, true, 255, 0);
		return 2;
	case 309:
		h[kItem7Taken] = 1;
		pickUp(7, 18, (uint8)_random.getRandomNumber(2), true, 255, 0);
		return 2;
	case 313:
		h[kItem5Taken] = 1;
		pickUp(5, 9, 1, false, 255, 0);
		return 2;
	case 314:
		line(10, h[kExitUses] > 1 ? 1 : 0);
		return 1;
	case 315:
	case 316:
		line(action == 315 ? 11 : 12, h[kChartSwapped]);
		return 1;
	case 317:
	case 318:
		line(action == 317 ? 13 : 14, h[kItemPlaced]);
		return 1;
	case 319:
		line(15, sentBack);
		return 1;
	case 324:
		line(20, sentBack);
		return 1;
	case 330:
		// The first time, 26.0 comes before 26.1; after that the line is 26.1 until the exit is
		// used, and then 26.2.
		if (!h[kExitUnlocked])
			line(26, 0);
		line(26, h[kExitUses] == 0 ? 1 : 2);
		h[kExitUnlocked] = 1;
		return 1;
	case 332:
		if (!h[kExitUnlocked]) {
			line(28, 0);
			return 1;
		}
		// The first passage says 28.1; uses are capped at 2.
		if (h[kExitUses] == 0)
			line(28, 1);
		h[kExitUses] = (uint8)MIN(h[kExitUses] + 1, 2);
		// A skipped exit changes room at once, without the animation and the passage film.
		if (skippingExit()) {
			changeRoom(2060, kPassageEntry, 3);
		} else {
			beginRoomAnimation(332, 4, 42, nullptr, 0, true, kFrameTime);
		}
		return 1;
	case 334:
		line(30, 0);
		return 1;
	case 335:
		if (h[kDecoyBuilt])
			beginRoomAnimation(335, 16, 29, nullptr, 0, true, kFrameTime);
		else
			line(31, 0);
		return 1;
	case 336:
		line(32, 0);
		return 1;
	case 337:
		if (sentBack)
			line(33, 0);
		else
			inventoryLine(4, 0);
		return 1;
	case 338:
		if (_inventory.hospitalStates[kChartState])
			inventoryLine(14, (uint8)_random.getRandomNumber(2));
		else
			line(34, 0);
		return 1;
	case 339:
		if (!_inventory.hospitalStates[kChartState]) {
			line(34, 0);
			return 1;
		}
		// The swap plays music 33 at full volume with the 0-to-34-and-back frame list.
		_audio.playMusic(33, false, false);
		_audio.setMusicVolume(100, 0);
		beginRoomAnimation(339, 19, 35, kChartSwapFrames.list, ARRAYSIZE(kChartSwapFrames.list), true, kFrameTime);
		return 1;
	case 340:
	case 341:
		// The checks run in order: item 17, head state, item 14, item 7. Only when all of them
		// hold does 36.3 lead into the deferred decoy at 340.
		if (!_inventory.contains(17))
			line(36, 5);
		else if (!_inventory.hospitalStates[kHeadState])
			line(36, action == 340 ? 2 : 6);
		else if (!_inventory.contains(14))
			line(36, 0);
		else if (!_inventory.contains(7))
			line(36, 1);
		else {
			line(36, 3);
			deferAction(340);
			_inventoryStage = 0;
		}
		return 1;
	case 342:
		// The escape is deferred only when the hero has been sent back, the kItem19Examined byte
		// is set and item 9 is held.
		if (sentBack && h[kItem19Examined]) {
			if (_inventory.contains(9)) {
				line(37, 2);
				deferAction(342);
			} else {
				line(37, 0);
			}
		} else if (_inventory.contains(9)) {
			line(37, 1);
		} else {
			inventoryLine(1, 2);
		}
		return 1;
	case 343:
		line(sentBack && h[kItem19Examined] ? 38 : 37, sentBack && h[kItem19Examined] ? 0 : 1);
		return 1;
	case 346:
		// Leaves for 2080; the hospital exit plays effect 47.
		leaveHospitalRoom(2080, Common::Point(0, 596), 1);
		return 1;
	case 349:
		if (sentBack)
			line(41, _inventory.hospitalStates[kGlassState] ? 1 : 0);
		else
			inventoryLine(14, (uint8)_random.getRandomNumber(2));
		return 1;
	case 351:
		// Walks toward (313, 532) first; serveMarker then drives the stages of 351.
		walkTo(Common::Point(313, 532), 5, true, false, true);
		deferAction(351);
		_inventoryStage = 0;
		return 1;
	case 352:
		line(42, sentBack ? 2 : (uint8)_random.getRandomBit());
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
