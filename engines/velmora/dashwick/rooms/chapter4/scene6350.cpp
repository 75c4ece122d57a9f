// The chapter-four town map: six places that lead at once to their part of
// the town, and the two opening films that start the chapter.

#include "dashwick/rooms/chapter4/scene6350.h"

#include "common/file.h"
#include "common/textconsole.h"

#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"

namespace Velmora {
namespace Dashwick {

namespace {

using Seq = DashwickSequence;

// The town bytes of the map.
const uint kIntroFilmsSeen = 0;
// Action 304 sets this byte; it and kRoom6270Seen each rename hotspot 4 and add background patch
// 3.
const uint kMapSpot4Used = 30;
const uint kRoom6130Left = 34;
const uint kRoom6270Seen = 48;

// Default last field of every command, and the colour most lines pass explicitly.
const uint8 kPlainColour = 11;

/** Writes the opening films' commands; `pick` chooses a frame by the film edition. */
class FilmWriter {
public:
	// Keeps a reference to `out`, so the array must outlive the writer; `alt` is fixed for the
	// whole film.
	FilmWriter(Common::Array<Seq::Command> &out, bool alt) : _out(out), _alt(alt) {}

	uint16 pick(uint16 normal, uint16 alt) const { return _alt ? alt : normal; }
	// Fields go in order a, b, c, d, e, with a null seventh member; unused arguments are written
	// as 0.
	void add(uint32 op, uint16 a = 0, uint16 b = 0, uint8 c = 0, uint8 d = 0, uint8 e = kPlainColour) {
		_out.push_back(Seq::Command{op, a, b, c, d, e, nullptr});
	}
	void film(uint16 number) { add(Seq::kLoadFilm, number, 1); }
	void play(uint16 first, uint16 last) { add(Seq::kPlayFrames, first, last); }
	void still(uint16 frame) { add(Seq::kShowStill, frame); }
	// Music puts its loop flag in the third field, while effect below puts it in the fourth.
	void music(uint16 cue, uint16 volume, bool loop = false) { add(Seq::kPlayMusic, cue, volume, loop); }
	void effect(uint16 cue, uint16 volume, bool loop = false) { add(Seq::kPlayEffect, cue, volume, 0, loop); }
	/** Queues a line and goes on. */
	void speak(uint16 text, uint8 variant, uint8 colour) { add(Seq::kSpeak, text, variant, variant, 0, colour); }
	/** Says a line and waits for it; the film's picture stays. */
	void line(uint16 text, uint8 variant, uint8 colour) { add(Seq::kSpeakWithPortrait, text, variant, 0, 0, colour); }
	/** Says a line with the film portrait in `pose` (the player's field holds 2 x pose + 1) and waits for it. */
	void posed(uint16 text, uint8 variant, uint8 colour, uint8 pose, bool mouthClosed = false) {
		// Example: pose 2 gives field 5 and pose 0 gives 1; `mouthClosed` goes into the fourth
		// field.
		add(Seq::kSpeakWithPortrait, text, variant, (uint8)(2 * pose + 1), mouthClosed, colour);
	}
	/** Lines `first`..`last` of `text`, the even-offset ones in pose `evenPose` and the others in `oddPose`. */
	void alternate(uint16 text, uint8 first, uint8 last, uint8 evenColour, uint8 evenPose, uint8 oddColour,
	               uint8 oddPose) {
		// Example: alternate(1, 10, 16, 11, 1, 14, 0) writes variants 10 to 16, seven lines: 10,
		// 12, 14 and 16 in colour 11 pose 1, and 11, 13 and 15 in colour 14 pose 0.
		for (uint8 v = first; v <= last; ++v) {
			const bool even = (v - first) % 2 == 0;
			posed(text, v, even ? evenColour : oddColour, even ? evenPose : oddPose);
		}
	}
	void waitForSpeech() { add(Seq::kSetPortrait); }
	void wait(uint16 ms) { add(Seq::kWait, ms); }
	void end() { add(Seq::kEnd); }

private:
	Common::Array<Seq::Command> &_out;
	bool _alt;
};

void writeFilm1(FilmWriter &f) {
	f.film(1);
	f.music(26, 70, true);
	f.effect(67, 70);
	f.play(0, 688);
	f.effect(68, 70, true);
	// Nine colours, one per variant 0..8 of text 1, indexed directly by `v`.
	const uint8 colours[] = {28, 14, 25, 11, 24, 14, 25, 24, 11};
	for (uint8 v = 0; v <= 8; ++v)
		f.line(1, v, colours[v]);
	f.speak(1, 9, 28);

	f.effect(69, 70);
	f.play(689, 951);
	f.waitForSpeech();
	f.alternate(1, 10, 16, 11, 1, 14, 0);

	f.music(28, 100);
	f.effect(70, 70);
	// With normal frames this plays only frame 975; the alternate edition plays 952..975.
	f.play(f.pick(975, 952), 975);
	f.speak(1, 24, 14);
	f.play(976, f.pick(1899, 1875));
	f.speak(1, 17, 11);
	f.play(f.pick(1900, 1876), f.pick(2132, 2108));
	f.speak(1, 18, 14);
	f.speak(1, 19, 11);
	f.play(f.pick(2133, 2109), f.pick(2135, 2111));
	f.music(29, 100);
	f.play(f.pick(2136, 2112), f.pick(2174, 2150));
	f.speak(1, 20, 11);
	f.play(f.pick(2175, 2151), f.pick(2272, 2248));

	f.waitForSpeech();
	f.line(1, 21, 11);
	f.wait(500);
	f.line(1, 22, 11);
	f.wait(500);
	f.line(1, 23, 11);
	f.end();
}

void writeFilm2(FilmWriter &f) {
	f.film(2);
	f.music(25, 100);
	f.effect(71, 90);
	f.play(0, 9);
	f.speak(2, 0, 11);
	f.play(10, 1943);
	f.music(27, 100, true);
	f.speak(2, 1, 33);
	f.play(1944, 2014);
	f.speak(2, 2, 11);
	f.play(2015, 2094);

	f.waitForSpeech();
	f.posed(2, 3, 11, 0);
	f.effect(72, 90);
	f.play(f.pick(2108, 2095), f.pick(2121, 2109));
	f.posed(2, 4, 33, 1);
	f.posed(2, 5, 11, 1, true);
	f.posed(2, 6, 33, 1);
	f.play(f.pick(2135, 2110), f.pick(2158, 2133));

	f.posed(2, 7, 11, 3);
	f.still(f.pick(2158, 2134));
	f.posed(2, 8, 33, 1);
	f.posed(2, 9, 11, 1, true);
	f.still(f.pick(2158, 2135));
	f.posed(2, 10, 33, 2);
	f.posed(2, 11, 11, 3);
	f.still(f.pick(2158, 2136));
	f.posed(2, 12, 33, 1);

	f.effect(73, 100);
	f.play(f.pick(2240, 2137), f.pick(2269, 2166));
	f.speak(2, 13, 11);
	f.play(f.pick(2270, 2167), f.pick(2354, 2252));
	f.waitForSpeech();
	f.still(f.pick(2354, 2253));

	f.alternate(2, 14, 20, 11, 3, 33, 2);

	f.effect(74, 90);
	f.play(f.pick(2322, 2254), f.pick(2409, 2340));
	f.speak(2, 21, 11);
	f.play(f.pick(2410, 2341), f.pick(2555, 2488));
	f.waitForSpeech();
	f.posed(2, 22, 11, 4);
	f.effect(75, 90);
	f.play(f.pick(2567, 2489), f.pick(2635, 2555));
	f.end();
}

} // namespace

void Scene6350::buildTownFilm(uint8 film, bool altFrames, Common::Array<DashwickSequence::Command> &out) {
	// Cleared first so a rebuild replaces the previous film rather than appending to it.
	out.clear();
	FilmWriter writer(out, altFrames);
	if (film == 1)
		writeFilm1(writer);
	else
		writeFilm2(writer);
}

void Scene6350::resume() {
	// `_chapterStarted` is cleared before the film starts so a later resume goes to the base class
	// instead of replaying it.
	if (_chapterStarted && !_story.town[kIntroFilmsSeen]) {
		_chapterStarted = false;
		startTownFilm(1);
		return;
	}
	DashwickRoomScene::resume();
}

void Scene6350::startTownFilm(uint8 filmNumber) {
	_townFilm = filmNumber;
	// The edition is chosen by whether this file exists; its presence selects the alternate frame
	// numbers.
	const bool altFrames = Common::File::exists(Common::Path("DATAVC00.000"));
	buildTownFilm(filmNumber, altFrames, _townFilmCommands);
	// The sequence reads from the member array, which stays alive and unchanged until the next
	// startTownFilm call.
	playFilm(_townFilmCommands.data(), 'F', false, false);
}

void Scene6350::finishCustomFilm() {
	// The end of film 1 chains straight into film 2; only the end of film 2 reaches the code
	// below.
	if (_townFilm == 1) {
		startTownFilm(2);
		return;
	}
	_townFilm = 0;
	// Set before the rebuild so applyCustomBackgroundPatches adds patches 5 and 7 and hotspot 2
	// takes name 7.
	_story.town[kIntroFilmsSeen] = 1;
	// A failed rebuild stops the game here.
	if (!rebuildBackground())
		error("Cannot update Dashwick chapter 4 map");
	updateMaps();
	_audio.playMusic(11, false, false);
	say(0, 0, false);
	// The chapter then continues in room 6220, the same room action 302 leads to.
	leaveTownRoom(6220);
}

Common::U32String Scene6350::hotspotName(uint8 hotspot) const {
	const uint8 *town = _story.town;
	if (hotspot == 2 && town[kIntroFilmsSeen])
		return _strings.hotspotName(_room, 7);
	if (hotspot == 3 && town[kRoom6130Left])
		return _strings.hotspotName(_room, 8);
	if (hotspot == 4 && (town[kMapSpot4Used] || town[kRoom6270Seen]))
		return _strings.hotspotName(_room, 9);
	return DashwickRoomScene::hotspotName(hotspot);
}

bool Scene6350::applyCustomBackgroundPatches() {
	const uint8 *town = _story.town;
	// Short-circuit: if patch 5 fails, patch 7 is not attempted.
	if (town[kIntroFilmsSeen] && (!applyPatch(5) || !applyPatch(7)))
		return false;
	if (town[kRoom6130Left] && !applyPatch(6))
		return false;
	if ((town[kMapSpot4Used] || town[kRoom6270Seen]) && !applyPatch(3))
		return false;
	return true;
}

void Scene6350::applyCustomHotspotState() {
	// Only entries 256..511 are scanned, and fewer when the table is shorter; each value 5 becomes
	// 0.
	for (uint32 i = 256; i < 512 && i < _table.size(); ++i) {
		if (_table[i] == 5)
			_table[i] = 0;
	}
}

int Scene6350::dispatchCustomSceneAction(uint16 action) {
	switch (action) {
	// Action 1 is consumed with no effect.
	case 1:
		return 1;
	case 301:
		leaveTownRoom(6080);
		return 1;
	case 302:
		leaveTownRoom(6220);
		return 1;
	case 303:
		leaveTownRoom(6130);
		return 1;
	case 304:
		_story.town[kMapSpot4Used] = 1;
		// The flag is set before leaving; room 6291 is chosen only when the exit is skipped and
		// 6270 was already seen, otherwise 6270.
		leaveTownRoom(_skippingExit && _story.town[kRoom6270Seen] ? 6291 : 6270);
		return 1;
	case 306:
		leaveTownRoom(6265);
		return 1;
	default:
		// Unhandled actions return 0, unlike the 1 returned by each handled case.
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
