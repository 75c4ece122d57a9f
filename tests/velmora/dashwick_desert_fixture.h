#ifndef TESTS_VELMORA_DASHWICK_DESERT_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_DESERT_FIXTURE_H

// The desert rooms' test base: the room fixture with the desert's names, the
// chunks each desert room loads, and its conversations played line by line.

#include "common/textconsole.h"

#include "dashwick/rooms/room_classes.h"
#include "dashwick_film_fixture.h"
#include "dashwick_room_test.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace Velmora {
namespace DashwickDesert {

using Seq = DashwickSequence;

/** Every text of `texts` with the variants 0..`lastVariant`. */
inline Cues cuesOf(std::initializer_list<uint32> texts, uint32 lastVariant) {
	Cues out;
	for (uint32 text : texts) {
		for (uint32 variant = 0; variant <= lastVariant; ++variant)
			out.emplace_back(text, variant);
	}
	return out;
}

/** The texts 0..`lastText`, each with the variants 0..`lastVariant`. */
inline Cues cuesUpTo(uint32 lastText, uint32 lastVariant) {
	Cues out;
	for (uint32 text = 0; text <= lastText; ++text) {
		for (uint32 variant = 0; variant <= lastVariant; ++variant)
			out.emplace_back(text, variant);
	}
	return out;
}

/**
 * The chunks a desert room loads, each of its stated size: animations of
 * empty frames, empty foregrounds, and one-pixel patches (colour 0x1000 +
 * chunk, in row 40 at x 100 + chunk).
 */
inline std::map<uint, Bytes> desertRoomChunks(uint16 room) {
	struct Set {
		uint16 room;
		std::vector<std::pair<uint, uint>> animations;
		std::vector<uint> patches, foregrounds;
		std::vector<uint> floors; ///< chunk of the mask; the region table follows it
	};
	static const Set kSets[] = {
	    {5010, {{9, 48}, {11, 186}, {14, 307}, {10, 700}, {12, 31}, {15, 1052}}, {3, 4, 5, 6, 7}, {}},
	    {5020, {{7, 947}, {4, 452}, {5, 667}, {6, 47}, {8, 662}, {10, 25}, {11, 39}}, {9}, {}},
	    {5050, {{10, 30}, {11, 46}, {12, 37}}, {6, 7, 8}, {4, 5}},
	    {5060,
	     {{5, 22}, {6, 26}, {7, 201}, {10, 28}, {11, 21}, {12, 195}, {13, 62}, {14, 6}, {15, 543}, {16, 411},
	      {17, 791}, {18, 769}, {19, 58}, {20, 201}, {21, 102}},
	     {4, 9},
	     {8}},
	    {5070, {{5, 896}, {6, 945}, {7, 953}, {8, 551}, {4, 48}, {9, 29}, {10, 10}, {11, 40}}, {}, {}},
	    {5080,
	     {{9, 47}, {15, 24}, {16, 455}, {17, 672}, {18, 769}, {19, 533}, {20, 631}, {22, 133}, {23, 35}, {24, 20},
	      {25, 28}, {26, 38}, {27, 13}},
	     {6, 7, 8, 21},
	     {11, 12, 13, 14},
	     {4}},
	    {5100,
	     {{4, 1}, {7, 27}, {8, 89}, {9, 151}, {10, 29}, {11, 19}, {12, 126}, {13, 38}, {14, 77}, {15, 16}, {16, 79},
	      {17, 52}},
	     {5, 6},
	     {},
	     {23, 26}},
	    {5110, {{4, 50}, {5, 50}, {6, 12}, {7, 12}, {8, 1}, {9, 2}, {10, 49}, {11, 49}, {12, 121}}, {13, 14}, {}},
	    {5130, {{4, 71}, {5, 33}}, {}, {}},
	    {5140, {{1, 130}, {2, 33}, {3, 51}, {4, 32}}, {}, {}},
	    {5160, {{4, 16}, {5, 24}, {6, 24}, {7, 93}, {12, 1}, {15, 73}, {16, 40}}, {8, 9, 10, 11, 13, 14}, {}},
	    {5170, {{4, 50}, {5, 24}, {6, 25}, {11, 3}, {12, 42}, {13, 29}}, {7, 8, 9, 10}, {}},
	};
	std::map<uint, Bytes> out;
	for (const Set &set : kSets) {
		if (set.room != room)
			continue;
		for (const auto &a : set.animations)
			out[a.first] = emptyAnimation(a.second);
		for (uint p : set.patches)
			out[p] = pixelPatch((uint16)(100 + p), 40, (uint16)(0x1000 + p));
		for (uint f : set.foregrounds)
			out[f] = Bytes{0, 0};
		const DashwickRoom *record = findDashwickRoom(room);
		for (uint f : set.floors) {
			RegionMap map(record->width, record->height, 1);
			RegionTable table;
			table.region(1, 1, 0, 1, 3);
			out[f] = map.runs();
			out[f + 1] = table.bytes;
		}
	}
	if (room == 5070) // the place's second look
		out[12] = DashwickFixtures::roomPicture(1372, 600);
	return out;
}

class DashwickDesertRoomTest : public DashwickRoomTest {
protected:
	void SetUp() override {
		setUpRooms(3, {{"hotspot.5010.1", "Place 1"},
		               {"hotspot.5010.3", "Place 3"},
		               {"hotspot.5010.4", "Place 4"},
		               {"hotspot.5010.5", "Place 5"},
		               {"hotspot.5010.7", "Named 7"},
		               {"hotspot.5010.8", "Named 8"},
		               {"hotspot.5010.9", "Named 9"},
		               {"hotspot.5010.10", "Named 10"}});
	}

	/** The lines said (with the speaker's colour) until the room holds still or changes. */
	std::vector<std::string> talk(DashwickRoomScene &room, int frames = 1500) {
		std::vector<std::string> out;
		for (int i = 0; i < frames && !room.nextRoom; ++i) {
			if (room.speaking()) {
				out.push_back(room.subtitle().encode().c_str() + std::string("@") +
				              std::to_string(room.subtitleColor()));
				room.skipSpeech();
			}
			step(room);
		}
		return out;
	}
	static std::string line(uint32 text, uint32 variant, uint8 colour = 11) {
		return stageLine(text, variant) + "@" + std::to_string(colour);
	}
};

} // namespace DashwickDesert
} // namespace Velmora

#endif
