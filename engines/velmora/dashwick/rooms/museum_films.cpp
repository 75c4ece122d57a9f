/*
 * Builds the command script for each museum film number and starts it. startMuseumFilm picks an
 * edition: the demo by game type, otherwise by whether the data file DATAVC00.000 exists. It then
 * loads the film texts and has buildFilm fill _filmCommands through FilmList's chained helpers.
 * For the demo, demoConversion rewrites the list, and a closing kEnd is appended before the film
 * starts. Film 7 alone plays inside a window over the freshly drawn room screen; every other film
 * starts without one.
 */
#include "dashwick/rooms/room_scene.h"

#include "common/file.h"
#include "common/textconsole.h"

namespace Velmora {

namespace {

using Seq = DashwickSequence;

// Default last field of every command added without one.
const uint8 kNoSpeaker = 11;

/** The museum's data editions: the full game with or without the portrait films, and the demo. */
enum class Edition { kFull, kFullWithPortraitFilms, kDemo };

/** Appends commands in the notation of the film tables. */
class FilmList {
public:
	// Appends straight into the caller's array, which must outlive the list.
	explicit FilmList(Common::Array<Seq::Command> &out) : _out(out) {}

	// Returns the list itself so that calls chain.
	FilmList &add(uint32 op, uint16 a, uint16 b = 0, uint8 c = 0, uint8 d = 0, uint8 e = kNoSpeaker,
	              const char *name = nullptr) {
		_out.push_back(Seq::Command{op, a, b, c, d, e, name});
		return *this;
	}
	FilmList &music(uint16 cue, uint16 volume, bool loop = false) { return add(Seq::kPlayMusic, cue, volume, loop); }
	FilmList &load(uint16 film) { return add(Seq::kLoadFilm, film); }
	FilmList &effect(uint16 cue, uint16 volume, uint8 channel, bool loop = false) {
		return add(Seq::kPlayEffect, cue, volume, channel, loop);
	}
	FilmList &frames(uint16 first, uint16 last) { return add(Seq::kPlayFrames, first, last); }
	FilmList &speak(uint16 text, uint8 variant, uint8 speaker) {
		// The variant fills both b and c, so each call speaks exactly one variant.
		return add(Seq::kSpeak, text, variant, variant, 0, speaker);
	}
	FilmList &portrait(uint16 text, uint8 variant, uint8 portrait, uint8 speaker, bool frozen = false) {
		return add(Seq::kSpeakWithPortrait, text, variant, portrait, frozen, speaker);
	}
	FilmList &still(uint16 frame, bool stillsFile = false) { return add(Seq::kShowStill, frame, stillsFile); }
	FilmList &noPortrait() { return add(Seq::kSetPortrait, 0); }
	FilmList &waitEffect(uint16 ms, bool black = false) { return add(Seq::kWaitForEffect, ms, black); }
	FilmList &wait(uint16 ms) { return add(Seq::kWait, ms); }

private:
	Common::Array<Seq::Command> &_out;
};

// Besides its own list, the demo differs in the full edition's still and ranges: 900 against 890,
// and frames 912..919 against 919..930.
void film0(FilmList &l, Edition edition) {
	if (edition == Edition::kDemo) {
		l.load(5).frames(0, 68).speak(40, 0, 11).frames(69, 912).portrait(30, 0, 1, 21).wait(1000);
		l.portrait(30, 1, 1, 21).wait(3000).frames(923, 931).portrait(30, 2, 3, 21).wait(2000);
		l.portrait(30, 3, 3, 21).wait(3000).frames(943, 988).portrait(30, 4, 3, 21);
		return;
	}
	const bool c = edition == Edition::kFullWithPortraitFilms;
	l.music(17, 100).load(5).effect(52, 100, 0).frames(0, 62).speak(40, 0, 11).frames(63, 889);
	l.still(c ? 900 : 890).waitEffect(7000, true).portrait(30, 0, 1, 21).wait(1000).portrait(30, 1, 1, 21);
	l.frames(c ? 912 : 919, c ? 919 : 930).portrait(30, 2, 3, 21).wait(2000).portrait(30, 3, 3, 21).wait(3000);
	l.portrait(30, 4, 3, 21);
}

// The edition with portrait films uses other portrait slots and puts a still from the stills file
// before most lines.
void film1(FilmList &l, Edition edition) {
	if (edition != Edition::kFullWithPortraitFilms) {
		l.load(1).frames(57, 107).portrait(1, 0, 1, 20).frames(0, 25).portrait(3, 0, 5, 11).frames(37, 44);
		l.portrait(2, 0, 9, 14).portrait(4, 0, 3, 20).portrait(5, 0, 7, 11).frames(119, 159).portrait(6, 0, 1, 20);
		l.portrait(7, 0, 9, 14).portrait(8, 0, 3, 20).portrait(9, 0, 5, 11).portrait(10, 0, 3, 20);
		l.portrait(11, 0, 5, 11).frames(37, 44).portrait(12, 0, 9, 14).portrait(13, 0, 7, 11);
		l.portrait(14, 0, 1, 20).portrait(15, 0, 5, 11).portrait(16, 0, 1, 20).portrait(17, 0, 11, 14);
		l.portrait(18, 0, 5, 11).frames(37, 44).portrait(17, 1, 9, 14);
		return;
	}
	l.load(1).frames(57, 107).portrait(1, 0, 5, 20).frames(0, 25).portrait(3, 0, 1, 11).frames(37, 44);
	l.portrait(2, 0, 3, 14).still(5, true).portrait(4, 0, 9, 20).still(3, true).portrait(5, 0, 7, 11);
	l.frames(119, 159).portrait(6, 0, 5, 20).still(1, true).portrait(7, 0, 3, 14).still(5, true);
	l.portrait(8, 0, 9, 20).still(0, true).portrait(9, 0, 1, 11).still(5, true).portrait(10, 0, 9, 20);
	l.still(0, true).portrait(11, 0, 1, 11).frames(37, 44).portrait(12, 0, 3, 14).still(3, true);
	l.portrait(13, 0, 7, 11).still(2, true).portrait(14, 0, 5, 20).still(0, true).portrait(15, 0, 1, 11);
	l.still(2, true).portrait(16, 0, 5, 20).still(4, true).portrait(17, 0, 11, 14).still(0, true);
	l.portrait(18, 0, 1, 11).frames(37, 44).portrait(17, 1, 3, 14);
}

void film6(FilmList &l, Edition edition) {
	const bool demo = edition == Edition::kDemo;
	// The demo's first range ends at 211, the others at 213.
	l.load(7).music(21, 100, true).effect(13, 100, 0).frames(0, demo ? 211 : 213).portrait(93, 0, 1, 22);
	l.portrait(94, 0, 1, 21, true).portrait(93, 1, 1, 22);
	// Here stills 227 and 228 take the place of the range 223/225..236/237.
	if (edition == Edition::kFullWithPortraitFilms) {
		l.frames(214, 226).portrait(94, 1, 3, 21).still(227).portrait(93, 2, 1, 22).still(228);
	} else {
		l.frames(demo ? 223 : 225, demo ? 236 : 237).portrait(94, 1, 3, 21).portrait(93, 2, 5, 22);
	}
	l.portrait(94, 2, 3, 21).music(13, 100);
}

void film7(FilmList &l, Edition edition, bool calledBefore) {
	l.load(8).effect(57, 60, 1, true).frames(0, 31).portrait(91, 0, 1, 19);
	const uint8 first[] = {0, 1, 2, 3, 4, 5};
	const uint8 again[] = {7, 8};
	// The caller's flag swaps the six first-time variants 0..5 for the two variants 7 and 8;
	// variant 6 always closes, so a repeat call gives 3 pairs instead of 7.
	const uint8 *variants = calledBefore ? again : first;
	const uint count = calledBefore ? ARRAYSIZE(again) : ARRAYSIZE(first);
	for (uint i = 0; i < count; ++i)
		l.portrait(82, variants[i], 1, 11, true).portrait(92, variants[i], 1, 19);
	l.portrait(82, 6, 1, 11, true).portrait(92, 6, 1, 19);
	if (edition == Edition::kDemo)
		l.frames(54, 87);
	else if (edition == Edition::kFullWithPortraitFilms)
		l.frames(32, 62);
	else
		l.frames(43, 72);
}

void film9(FilmList &l, Edition edition) {
	if (edition == Edition::kDemo) {
		l.load(9).frames(0, 79).portrait(92, 2, 1, 20).speak(92, 3, 20).frames(91, 135).noPortrait();
		return;
	}
	const bool c = edition == Edition::kFullWithPortraitFilms;
	l.load(9).music(20, 100).frames(0, 9).effect(11, 100, 0).speak(92, 4, 20).frames(10, 78).noPortrait();
	l.portrait(92, 2, 1, 20).frames(c ? 79 : 90, c ? 86 : 90).speak(92, 3, 20).frames(c ? 87 : 91, c ? 121 : 134);
	l.effect(12, 100, 0).frames(c ? 122 : 135, c ? 124 : 135).noPortrait().waitEffect(5000);
}

// Numbers above 10 add nothing, and then only kEnd follows.
void buildFilm(FilmList &l, uint film, Edition edition, bool calledBefore) {
	const bool demo = edition == Edition::kDemo;
	switch (film) {
	case 0:
		film0(l, edition);
		break;
	case 1:
		film1(l, edition);
		break;
	case 2:
		l.load(2).effect(49, 80, 0).frames(0, 135);
		break;
	case 3:
		if (demo)
			l.load(3).frames(0, 175);
		else
			l.load(3).music(22, 100).effect(50, 80, 0).frames(0, 127).speak(70, 0, 17).frames(128, 175).music(13, 100);
		break;
	case 4:
		l.load(4).effect(51, 90, 0).frames(0, 75);
		break;
	case 5:
		// Film 5 shows image 144; only the demo names a file for it.
		l.add(Seq::kShowImage, 144, 0, 0, 0, kNoSpeaker, demo ? "am_crlim.obt" : nullptr);
		l.speak(32, 2, 11).noPortrait();
		break;
	case 6:
		film6(l, edition);
		break;
	case 7:
		film7(l, edition, calledBefore);
		break;
	case 8:
		// The demo's film 6 runs to frame 694, the full edition's to 386.
		l.load(6).music(19, 100).effect(53, 100, 0).frames(0, demo ? 694 : 386).music(11, 100);
		break;
	case 9:
		film9(l, edition);
		break;
	case 10:
		l.load(10).effect(57, 60, 1, true).frames(0, 12).portrait(60, 0, 1, 19).music(18, 100).effect(54, 100, 0);
		l.speak(60, 1, 19);
		if (edition == Edition::kFullWithPortraitFilms)
			l.frames(13, 130);
		else
			l.frames(24, 141);
		l.noPortrait();
		break;
	default:
		break;
	}
}

// Indexed by the number of the film loaded; entry 0 has no name.
const char *const kDemoFilmNames[11] = {nullptr,
                                        "Interior museo 1.avi",
                                        "susan trabajando.avi",
                                        "susan le revienta.avi",
                                        "pone rubi.avi",
                                        "Exterior museo 1.avi",
                                        "Escaner-crucifijo.avi",
                                        "Exterior museo 2.avi",
                                        "Willy telefono.avi",
                                        "final del museo.avi",
                                        "muerte de willy.avi"};

/** The demo's still for a portrait of a film: six per film number, 0 where none. */
const uint16 kDemoPortraitFrames[11][6] = {
    {0}, {107, 172, 25, 160, 44, 184}, {0}, {0}, {0}, {912, 931}, {0}, {211, 236, 248}, {31}, {79}, {12},
};

/** The demo plays its films by name and shows stills, lip-synced frames of the film, for the portraits. */
Common::Array<Seq::Command> demoConversion(const Common::Array<Seq::Command> &in) {
	Common::Array<Seq::Command> out;
	// Tracks the film of the last kLoadFilm, which selects the row of portrait frames for the
	// lines that follow.
	uint film = 0;
	for (const Seq::Command &c : in) {
		if (c.op == Seq::kLoadFilm) {
			film = c.a;
			Seq::Command named = c;
			named.name = film < ARRAYSIZE(kDemoFilmNames) ? kDemoFilmNames[film] : nullptr;
			out.push_back(named);
		} else if (c.op == Seq::kSpeakWithPortrait && c.c != 0) {
			// Slot 1 maps to index 0, 3 to 1, 5 to 2, and 11 to 5; in film 1, slot 5 gives frame
			// 25.
			const uint index = (uint)(c.c - 1) / 2;
			// Out-of-range films or slots, and missing entries, fall back to frame 0.
			const uint16 frame = film < ARRAYSIZE(kDemoPortraitFrames) && index < 6 ? kDemoPortraitFrames[film][index] : 0;
			out.push_back(Seq::Command{Seq::kShowStill, frame, 0, 0, 0, kNoSpeaker, nullptr});
			// An unfrozen line becomes still, speech and 12 frames of the film, such as 25..36.
			if (!c.d) {
				out.push_back(Seq::Command{Seq::kSpeak, c.a, c.b, (uint8)c.b, 0, c.e, nullptr});
				out.push_back(Seq::Command{Seq::kPlayFrames, frame, (uint16)(frame + 11), 4, 0, kNoSpeaker, nullptr});
			} else {
				// A frozen line stays a portrait command, with its slot cleared.
				Seq::Command frozen = c;
				frozen.c = 0;
				out.push_back(frozen);
			}
		} else {
			out.push_back(c);
		}
	}
	return out;
}

} // namespace

void DashwickRoomScene::startMuseumFilm(uint number) {
	Edition edition = Edition::kDemo;
	if (_gameType != kDashwickMuseumDemo)
		edition = Common::File::exists(Common::Path("DATAVC00.000")) ? Edition::kFullWithPortraitFilms : Edition::kFull;
	// Numbers above 255 are stored as 255.
	_museumFilm = (uint8)MIN<uint>(number, 255);
	_filmCommands.clear();
	// Films 0 and 1 use text stage 401; the others use the room's own stage.
	const uint stage = number <= 1 ? 401 : sceneTextNumber();
	if (!_museumFilmTexts.load("RESOURCE.003", "Dashwick museum film", stage, SceneTextStore::kRoomStaticSection,
	                           SceneTextStore::kRoomStaticCueOffset, false))
		error("Cannot load Dashwick museum film text");
	FilmList list(_filmCommands);
	// Museum story byte 22 selects film 7's repeat variants.
	buildFilm(list, number, edition, _story.museum[22] != 0);
	// The list holds a reference to _filmCommands and not to its storage, so the kEnd added next
	// lands after the converted commands.
	if (edition == Edition::kDemo)
		_filmCommands = demoConversion(_filmCommands);
	list.add(Seq::kEnd, 0);

	if (number == 7) {
		// Film 7 draws the room first, then plays into a window on _screen whose rectangle depends
		// on the game type.
		draw();
		film().start(_filmCommands.data(), _museumFilmTexts, _now, 'D', true);
		const Common::Rect window = _gameType == kDashwickMuseumDemo ? Common::Rect(106, 316, 394, 604)
		                                                             : Common::Rect(116, 404, 396, 684);
		film().setBackground(_screen, window);
	} else {
		film().start(_filmCommands.data(), _museumFilmTexts, _now, 'D', false);
	}
}

} // namespace Velmora
