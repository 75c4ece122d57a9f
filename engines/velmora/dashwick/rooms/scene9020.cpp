/*
 * Runs an ending as five phases that alternate narration and film: narration group 7, the first
 * film, narration 8, the second film, and narration 9, after which it moves to room 9010. update()
 * feeds only the active player, chosen by filmPhase(), and advances _phase when the narration
 * reaches kEnd or the sequence stops running. Each new phase sets up the next player at once in
 * the same call. draw(), subtitles and speech skipping go to the same player that filmPhase()
 * selects.
 */
#include "dashwick/rooms/end_scenes.h"

#include "common/file.h"
#include "common/textconsole.h"

#include "dashwick/sound/audio.h"

namespace Velmora {
namespace Dashwick {

namespace {

typedef DashwickSequence Seq;

// Film 1 with music 28 and effect 58, frames 0 to 2399, then a wait on the effect with argument
// 5000.
const Seq::Command kFirstFilm[] = {
    filmCommand(Seq::kLoadFilm, 1),
    filmCommand(Seq::kPlayMusic, 28, 100),
    filmCommand(Seq::kPlayEffect, 58, 100, 0),
    filmCommand(Seq::kPlayFrames, 0, 2399),
    filmCommand(Seq::kWaitForEffect, 5000),
    filmCommand(Seq::kEnd),
};

const Seq::Command kSecondFilm[] = {
    filmCommand(Seq::kLoadFilm, 2),
    filmCommand(Seq::kPlayMusic, 34, 100, 1),
    filmCommand(Seq::kPlayFrames, 0, 67),
    portraitLine(0, 1, 36),
    portraitLine(1, 5, 22),
    portraitLine(2, 1, 36),
    portraitLine(3, 5, 22),
    portraitLine(4, 1, 36),
    portraitLine(5, 7, 27),
    portraitLine(6, 3, 37),
    portraitLine(7, 1, 36),
    filmCommand(Seq::kPlayEffect, 59, 100, 0),
    filmCommand(Seq::kPlayFrames, 115, 218),
    portraitLine(8, 9, 36),
    filmCommand(Seq::kPlayEffect, 60, 100, 0),
    filmCommand(Seq::kPlayFrames, 230, 352),
    filmCommand(Seq::kWait, 2000),
    portraitLine(9, 0, 37),
    filmCommand(Seq::kPlayFrames, 353, 385),
    portraitLine(10, 11, 37),
    filmCommand(Seq::kPlayEffect, 61, 100, 0),
    filmCommand(Seq::kPlayFrames, 398, 445),
    filmCommand(Seq::kSpeak, 1, 11, 11, 0, 27),
    filmCommand(Seq::kPlayFrames, 446, 572),
    filmCommand(Seq::kSpeak, 1, 12, 12, 0, 36),
    filmCommand(Seq::kPlayFrames, 573, 747),
    filmCommand(Seq::kSetPortrait),
    portraitLine(13, 13, 36),
    filmCommand(Seq::kPlayFrames, 760, 780),
    portraitLine(14, 15, 37),
    filmCommand(Seq::kPlayFrames, 793, 829),
    filmCommand(Seq::kEnd),
};

// The second film's ranges in the films that come with the header table.
const AlternativeRange kAltRanges[] = {{115, 218, 68, 170},  {230, 352, 171, 292}, {353, 385, 293, 325}, {398, 445, 326, 372},
                  {446, 572, 373, 499}, {573, 747, 500, 675}, {760, 780, 676, 696}, {793, 829, 697, 733}};

} // namespace

Scene9020::Scene9020(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickPresentationScene(audio, inventory, strings, type), _sequence(audio, _codePage, "dashwickSequence"),
      _opening(audio, _codePage) {}

// Narration group 7 is loaded here so that resume() can start it without loading.
bool Scene9020::load(uint16 room) {
	DashwickPresentationScene::load(room);
	return loadTexts(802, "Dashwick ending") && _opening.loadEndingNarration(7);
}

// Phase 0 is the first narration; it starts from the time of the last update.
void Scene9020::resume() {
	_phase = 0;
	_opening.start(_now);
}

// A narration group that cannot be loaded stops the engine through error() instead of skipping the
// phase.
void Scene9020::narrate(uint8 group) {
	if (!_opening.loadEndingNarration(group))
		error("Cannot load Dashwick ending narration %u", group);
	_opening.start(_now);
}

void Scene9020::update(uint32 now, int, bool) {
	_now = now;
	// Phase 5 and above means the ending is over and nextRoom is already set.
	if (_phase >= 5)
		return;
	if (filmPhase()) {
		_sequence.update(now);
		if (_sequence.running())
			return;
	} else {
		_opening.update(now);
		if (_opening.failed())
			error("Cannot play Dashwick ending narration");
		if (_opening.step() != DashwickOpening::kEnd)
			return;
	}
	// Reached only when the current film or narration has finished; the new phase's player starts
	// at once.
	_phase++;
	switch (_phase) {
	case 1:
		_commands.clear();
		for (const Seq::Command &c : kFirstFilm)
			_commands.push_back(c);
		_sequence.start(_commands.data(), _texts, now, 'I', false);
		break;
	case 2:
		narrate(8);
		break;
	case 3: {
		// Checked when the second film starts; when the file exists, the remapped ranges from
		// kAltRanges are used.
		const bool alt = Common::File::exists(Common::Path("DATAVC00.000"));
		_commands.clear();
		// c is a copy, so remapping never changes the table.
		for (Seq::Command c : kSecondFilm) {
			if (alt)
				useAlternativeRange(c, kAltRanges);
			_commands.push_back(c);
		}
		_sequence.start(_commands.data(), _texts, now, 'I', false);
		break;
	}
	case 4:
		narrate(9);
		break;
	default:
		nextRoom = 9010;
		break;
	}
}

void Scene9020::draw() {
	if (filmPhase())
		_sequence.draw(_screen);
	else
		_opening.draw(_screen);
}

// Ends both players and jumps straight to phase 5, so later update() calls return at once and room
// 9010 follows.
void Scene9020::skipVideo() {
	_sequence.skip();
	_sequence.update(_now);
	_opening.skip(_now);
	_phase = 5;
	nextRoom = 9010;
}

void Scene9020::skipSpeech() {
	if (filmPhase())
		_sequence.skipSpeech();
	else
		_opening.skipSpeech(_now);
}

const Common::U32String &Scene9020::subtitle() const {
	return filmPhase() ? _sequence.subtitle() : _opening.subtitle();
}

// Narration subtitles use colour 11; only film subtitles take their colour from the sequence.
uint8 Scene9020::subtitleColor() const {
	return filmPhase() ? _sequence.subtitleColor() : 11;
}

} // namespace Dashwick
} // namespace Velmora
