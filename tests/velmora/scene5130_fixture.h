#ifndef TESTS_VELMORA_SCENE5130_FIXTURE_H
#define TESTS_VELMORA_SCENE5130_FIXTURE_H

// The drink mixing's files, synthetic: RESOURCE.E13 with a flat picture, a
// region picture of four bands (change drink, open tap, stop, and a colour
// the action map gives no action), strips of the stated frame counts and a
// drink strip whose row r holds the value r; RESOURCE.000 with the actor
// palette; RESOURCE.003 with the bartender's lines (cue 4, variants 0..7,
// one silent line each). A bar that answers the mixer's polls from a queue of
// actions stands in for the player.

#include "backend/system.h"
#include "common/events.h"

#include "image_fixture.h"
#include "text_fixtures.h"
#include "velmora_fixtures.h"

#include "chapter5/scene5130.h"

#include <deque>
#include <map>

namespace Scene5130Fixtures {

using VelmoraFixtures::Bytes;

const uint8 kPictureColour = 1;
const uint8 kPaletteValue = 30;
const uint8 kActorPaletteValue = 5;
const uint32 kBandTop = 100, kBandBottom = 200;
/** The x at which each action's band starts (100 pixels wide); action 4 has a map byte of 7. */
inline int16 bandX(uint8 action) { return (int16)(100 * (action - 1) + 50); }
const int16 kBandY = 150;

/** Region colour c (1..4) in columns 100(c - 1)..100c - 1 of rows 100..199; 0 elsewhere. */
inline Bytes regionRuns() {
	Bytes runs;
	auto run = [&](uint8 colour, uint32 count) {
		for (; count > 0; count -= MIN<uint32>(count, 0xFFFF)) {
			VelmoraFixtures::putUint8(runs, colour);
			VelmoraFixtures::putUint16LE(runs, (uint16)MIN<uint32>(count, 0xFFFF));
		}
	};
	run(0, 1024 * kBandTop);
	for (uint32 row = kBandTop; row < kBandBottom; row++) {
		for (uint8 colour = 1; colour <= 4; colour++)
			run(colour, 100);
		run(0, 1024 - 400);
	}
	run(0, 1024 * (480 - kBandBottom));
	return runs;
}

inline Bytes actionMap() {
	Bytes map(512, 0);
	map[256 + 1] = 1;
	map[256 + 2] = 2;
	map[256 + 3] = 3;
	map[256 + 4] = 7;
	return map;
}

/** The archive's chunks, to be changed before building. */
inline std::map<uint32, Bytes> archiveChunks() {
	std::map<uint32, Bytes> chunks;
	chunks[0] = Bytes(491520, kPictureColour);
	chunks[1] = Bytes(768, kPaletteValue);
	chunks[1][242 * 3] = 10;
	chunks[2] = regionRuns();
	chunks[3] = actionMap();
	const uint16 frames[] = {58, 16, 14, 14, 19, 26};
	for (uint32 i = 0; i < 6; i++)
		chunks[4 + i] = ImageFixtures::pixelStrip(frames[i], (uint16)(400 + 2 * i), 300, (uint8)(100 + 20 * i));
	Bytes strip;
	for (uint32 row = 0; row < 240; row++)
		for (int x = 0; x < 104; x++)
			strip.push_back((byte)row);
	chunks[10] = strip;
	return chunks;
}

inline Bytes archive(const std::map<uint32, Bytes> &chunks) {
	VelmoraFixtures::ChunkArchiveBuilder builder;
	for (const auto &chunk : chunks)
		builder.chunk(chunk.first, chunk.second);
	return builder.build();
}

inline Bytes resource000() {
	return VelmoraFixtures::Resource000Builder().entry(51, VelmoraFixtures::sequence(144, kActorPaletteValue)).build();
}

inline Bytes stageText() {
	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
	std::vector<std::string> lines;
	for (uint32 variant = 0; variant < 8; variant++) {
		cues[{4, variant}] = TextFixtures::Cue{(uint16)(500 + variant), 1, 0};
		lines.push_back("line " + std::to_string(variant));
	}
	TextFixtures::StageTextFileBuilder text;
	text.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"x"}, {"x"})
	    .stage(512, cues, {"-"}, lines);
	return text.build();
}

inline void install(VelmoraFixtures::GameFolder &folder, const std::map<uint32, Bytes> &chunks = archiveChunks()) {
	folder.write("RESOURCE.E13", archive(chunks));
	folder.write("RESOURCE.000", resource000());
	folder.write("RESOURCE.003", stageText());
}

/**
 * The bar with the player's actions queued: each poll of the mixer's loop
 * without speech takes the next one (0 clicks outside the regions), and an
 * empty queue presses Escape.
 */
class ScriptedBar : public Velmora::Scene5130 {
public:
	using Scene5130::Scene5130;
	std::deque<uint8> actions;
	uint32 leaveAtMillis = 0xFFFFFFFF; ///< a game is loaded from the host's menu at the first poll from then on

	bool pollEvents(bool skippable) override {
		if (g_system->getMillis() >= leaveAtMillis)
			_engine->requestLeaveCurrentFlow();
		if (_inputEnabled && !_speechActive) {
			// The player waits for the bartender; with nothing left to do he leaves.
			Common::Event event;
			event.type = Common::EVENT_KEYDOWN;
			event.kbd.keycode = Common::KEYCODE_ESCAPE;
			if (!actions.empty()) {
				const uint8 action = actions.front();
				actions.pop_front();
				event.type = Common::EVENT_LBUTTONDOWN;
				event.mouse = Common::Point(action ? bandX(action) : 600, kBandY);
				_engine->cursor().updatePosition(event.mouse);
			}
			g_system->getEventManager()->pushEvent(event);
		}
		return Scene5130::pollEvents(skippable);
	}
	/** Three drinks as poured, the last one under the tap for its pour. */
	void setPoured(uint8 first, uint8 second, uint8 third) {
		_pouredDrinks[0] = first;
		_pouredDrinks[1] = second;
		_pourCount = 2;
		_selectedDrink = third;
	}
};

} // namespace Scene5130Fixtures

#endif
