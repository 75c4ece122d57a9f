/*
 * Plays an end scene in timed steps: a pan across a panorama, a gesture animation, a farewell
 * film, a rising camera move, a closing film, the credits, a wait for the music, and then a switch
 * to room 9030. enter() stores the step and its start time and does that step's setup. update()
 * measures the time since that start to decide when to move on. draw() shows the running sequence,
 * the credits, or the panorama with its animation and patch. Each film is built into _commands,
 * and _sequence is given _commands.data(), so the vector is rebuilt only when a new sequence
 * starts.
 */
#include "dashwick/rooms/end_scenes.h"

#include "common/file.h"

#include "chunk_archive.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/presentation.h"

#include <algorithm>

namespace Velmora {
namespace Dashwick {

namespace {

typedef DashwickSequence Seq;

// Entry count passed to ChunkArchive::open for RESOURCE.I01.
const uint32 kArchiveEntries = 40;
// Screen area, 1024 by 600 starting at y 84, that shows the panorama; it matches the 600-row
// source rectangle copied in draw().
const Common::Rect kViewport(0, 84, 1024, 684);

// The farewell, as the film without the header table gives it.
const Seq::Command kFarewell[] = {
    filmCommand(Seq::kLoadFilm, 3),
    filmCommand(Seq::kPlayFrames, 0, 99),
    filmCommand(Seq::kPlayEffect, 12, 45, 1, 1),
    filmCommand(Seq::kPlayFrames, 100, 133),
    filmCommand(Seq::kSetMusicVolume, 30),
    portraitLine(0, 0, 14),
    portraitLine(1, 0, 11),
    portraitLine(2, 0, 14),
    portraitLine(3, 0, 11),
    filmCommand(Seq::kPlayEffect, 13, 50, 0),
    filmCommand(Seq::kStopEffect, 2),
    filmCommand(Seq::kPlayFrames, 134, 199),
    filmCommand(Seq::kPlayEffect, 12, 45, 1, 1),
    filmCommand(Seq::kPlayFrames, 200, 220),
    portraitLine(4, 0, 11),
    portraitLine(5, 0, 14),
    portraitLine(6, 0, 11),
    portraitLine(7, 0, 14),
    filmCommand(Seq::kPlayEffect, 14, 60, 0),
    filmCommand(Seq::kStopEffect, 2),
    filmCommand(Seq::kPlayFrames, 221, 342),
    filmCommand(Seq::kSpeak, 1, 10, 10, 0, 11),
    filmCommand(Seq::kPlayFrames, 343, 517),
    filmCommand(Seq::kPlayEffect, 12, 45, 1, 1),
    filmCommand(Seq::kPlayFrames, 518, 593),
    filmCommand(Seq::kSetPortrait),
    portraitLine(11, 1, 11),
    portraitLine(12, 3, 14),
    filmCommand(Seq::kPlayFrames, 606, 649),
    portraitLine(13, 3, 14),
    portraitLine(14, 1, 11),
    portraitLine(15, 1, 14, true),
    portraitLine(16, 1, 11),
    portraitLine(17, 3, 14),
    portraitLine(18, 5, 11),
    filmCommand(Seq::kPlayEffect, 15, 60, 0),
    filmCommand(Seq::kStopEffect, 2),
    filmCommand(Seq::kPlayFrames, 674, 772),
    filmCommand(Seq::kSpeak, 1, 19, 19, 0, 11),
    filmCommand(Seq::kSetMusicVolume, 100),
    filmCommand(Seq::kPlayFrames, 773, 875),
    filmCommand(Seq::kSetPortrait),
    filmCommand(Seq::kEnd),
};

// The film ranges of the films that come with the header table.
const AlternativeRange kAltRanges[] = {{606, 649, 594, 637}, {674, 772, 639, 735}, {773, 875, 736, 839}};

} // namespace

Scene9010::Scene9010(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickPresentationScene(audio, inventory, strings, type), _sequence(audio, _codePage, "dashwickSequence") {}

// The base load result is not checked. The && chain stops at the first failure and returns false.
// It loads, in order: the 2048x900 panorama from chunk 0, the 136-frame animation from chunk 1,
// the patch from chunk 2, text group 801 and the credits.
bool Scene9010::load(uint16 room) {
	DashwickPresentationScene::load(room);
	// The presence of this file selects the remapped frame ranges and the inserted stills in
	// buildFarewell and the shorter closing film.
	_altFilms = Common::File::exists(Common::Path("DATAVC00.000"));
	ChunkArchive archive;
	return archive.open(Common::Path("RESOURCE.I01"), kArchiveEntries) &&
	       loadDashwickSurface(archive, 0, 2048, 900, _panorama) && _animation.load(archive, 1, 136) &&
	       archive.readVariableChunk(2, _patch) && loadTexts(801, "Dashwick Vurudada farewell") && _credits.load();
}

// Starts looping music 32 at full volume and looping music effect 35 on channel 2; both keep
// playing through the pan and the gesture.
void Scene9010::resume() {
	_audio.playMusic(32, true, false);
	_audio.setMusicVolume(100, 0);
	_audio.playMusicEffect(35, 100, 2, true);
	enter(kPan);
}

// Rebuilds _commands from kFarewell, remapping frame ranges with kAltRanges when _altFilms is set.
void Scene9010::buildFarewell() {
	_commands.clear();
	for (const Seq::Command &c : kFarewell) {
		Seq::Command copy = c;
		if (_altFilms)
			useAlternativeRange(copy, kAltRanges);
		// The test reads the unmapped c. With alternative films, each kSpeakWithPortrait whose b
		// is 11 or more gets a kShowStill before it: b 18 uses still 638, and the others use (c -
		// 1) / 2, so a c of 5 gives still 2.
		if (_altFilms && c.op == Seq::kSpeakWithPortrait && c.b >= 11) {
			if (c.b == 18)
				_commands.push_back(filmCommand(Seq::kShowStill, 638, 0));
			else
				_commands.push_back(filmCommand(Seq::kShowStill, (uint16)((c.c - 1) / 2), 1));
		}
		_commands.push_back(copy);
	}
}

void Scene9010::buildClosingFilm() {
	_commands.clear();
	_commands.push_back(filmCommand(Seq::kLoadFilm, 4));
	_commands.push_back(filmCommand(Seq::kPlayMusic, 27, 100, 0, 1));
	_commands.push_back(filmCommand(Seq::kPlayEffect, 62, 80, 0));
	// The alternative closing film ends one frame earlier, at 3068.
	_commands.push_back(filmCommand(Seq::kPlayFrames, 0, _altFilms ? 3068 : 3069));
	_commands.push_back(filmCommand(Seq::kEnd));
}

// Resets _stepStart so update() times every step from zero. Pan and rise start with _panY at 300,
// the lowest offset that still fills 600 rows of the 900-row panorama.
void Scene9010::enter(uint8 step) {
	_step = step;
	_stepStart = _now;
	switch (step) {
	case kPan:
		_panX = 768;
		_panY = 300;
		_frame = 0;
		break;
	case kGesture:
		_panX = 0;
		_audio.playEffect(11, 100, 0, false);
		break;
	case kFarewellFilm:
		buildFarewell();
		_sequence.start(_commands.data(), _texts, _now, 'I', true);
		break;
	case kRise:
		_panX = 0;
		_panY = 300;
		_frame = 60;
		break;
	case kClosingFilm:
		buildClosingFilm();
		_sequence.start(_commands.data(), _texts, _now, 'I', false);
		break;
	case kCredits:
		_credits.setStart(_now);
		_credits.setNow(_now);
		break;
	case kLeave:
		_audio.stopEffect();
		// Setting nextRoom hands control to room 9030; kLeave does nothing more in update().
		nextRoom = 9030;
		break;
	default:
		break;
	}
}

void Scene9010::update(uint32 now, int, bool) {
	_now = now;
	const uint32 t = now - _stepStart;
	switch (_step) {
	case kPan:
		// After one second the pan moves 4 pixels left per 40 ms. At t = 1400, moved is 40, so
		// _panX is 728. It reaches 0 once moved is 768 or more, at t = 8680; clamping stops the
		// uint16 from wrapping.
		if (t >= 1000) {
			// A late frame may pass the left edge: the pan stops there.
			const uint32 moved = 4 * ((t - 1000) / 40);
			_panX = (uint16)(moved >= 768 ? 0 : 768 - moved);
		}
		if (_panX == 0)
			enter(kGesture);
		break;
	case kGesture:
		// Holds frame 0 for two seconds, then advances one frame per 80 ms up to 12, reached at t
		// = 2960. The film starts after 3039 ms.
		_frame = t < 2000 ? 0 : std::min<uint32>((t - 2000) / 80, 12);
		if (t > 3039)
			enter(kFarewellFilm);
		break;
	case kFarewellFilm:
	case kClosingFilm:
		_sequence.update(now);
		if (!_sequence.running())
			enter(_step + 1);
		break;
	case kRise: {
		// Rise frames go from 60 to 135, one per 80 ms. From 3280 ms, each 40 ms moves the view 4
		// pixels right and 1 up, capped at 256 moves (_panX 1024, _panY 44), reached at t = 13520.
		_frame = 60 + std::min<uint32>(t / 80, 75);
		if (t > 3280) {
			const uint32 d = std::min<uint32>((t - 3280) / 40, 256);
			_panX = (uint16)(4 * d);
			_panY = (uint16)(300 - d);
		}
		if (t > 18519)
			enter(kClosingFilm);
		break;
	}
	case kCredits:
		_credits.setNow(now);
		if (_credits.finished())
			enter(kMusicEnd);
		break;
	case kMusicEnd:
		// Leaves when the music ends or after 20 seconds, whichever comes first.
		if (!_audio.musicPlaying() || t >= 20000)
			enter(kLeave);
		break;
	default:
		break;
	}
}

// Does nothing once leaving. Otherwise it ends the sequence, lets it process that skip once, stops
// the music, and jumps to kLeave, which also stops effects and sets the next room.
void Scene9010::skipVideo() {
	if (_step == kLeave)
		return;
	_sequence.skip();
	_sequence.update(_now);
	_audio.stopMusic();
	enter(kLeave);
}

void Scene9010::draw() {
	// A running film covers the whole screen and hides everything else.
	if (_sequence.running()) {
		_sequence.draw(_screen);
		return;
	}
	if (_step == kCredits) {
		_credits.draw(_screen);
		return;
	}
	_screen.clear(0);
	// Steps between the films and after the credits show only the black screen.
	if (_step != kPan && _step != kGesture && _step != kRise)
		return;
	Graphics::ManagedSurface viewport(_screen, kViewport);
	viewport.blitFrom(_panorama, Common::Rect((int16)_panX, (int16)_panY, (int16)(_panX + 1024), (int16)(_panY + 600)),
	                  Common::Point(0, 0));
	_animation.draw(viewport, _frame, _panX, -(int)_panY);
	// The patch offset follows the camera. At _panX 0 and _panY 300 the arguments are -300 and
	// 1532; at _panX 768 the second becomes 572.
	applyDashwickPatch(_patch, viewport, 2 * (150 - (int)_panY), (6128 - (int)_panX) / 4 - (int)_panX);
	const uint32 t = _now - _stepStart;
	// The pan's dim level rises from 0 to 1000 over its first second. During the rise it falls
	// from 2000 to 0 between 16520 and 18520 ms.
	if (_step == kPan)
		dimDashwickViewport(_screen, std::min<uint32>(t, 1000), 1000);
	else if (_step == kRise && t > 16520)
		dimDashwickViewport(_screen, t >= 18520 ? 0 : 18520 - t, 2000);
}

} // namespace Dashwick
} // namespace Velmora
