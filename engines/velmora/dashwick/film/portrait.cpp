/*
 * Supplies speaker portraits for one file, from one of two sources. load checks for part 0 of the
 * file; if it exists it is played as a video, and table rows with the same letter and film
 * describe which frames and rectangles make up each portrait loop. Otherwise part 2 is opened as a
 * chunk archive of still images and mouth animations, which is still mode. prepare extracts film
 * frames or a still on demand, and draw blits a loop frame scaled into the target rectangle, or
 * the still with its mouth frame. close clears every cache so the next load starts over.
 */
#include "dashwick/film/video.h"

#include "common/file.h"
#include "common/str.h"
#include "graphics/surface.h"

#include "chunk_archive.h"
#include "dashwick/graphics/animation.h"
#include "dashwick/resources/loaders.h"

#include <cassert>

namespace Velmora {

namespace {

// portrait is the loop's index in _portraits. first and frames give the run of film frames cut
// from left, top, right, bottom, with right and bottom exclusive as in Common::Rect.
struct PortraitRow {
	char letter;
	uint8 film;
	uint8 portrait;
	uint8 first;
	uint8 frames;
	int16 left, top, right, bottom;
};

// Where each speaker's loop lies in the portrait films (1024 x 600 frames).
const PortraitRow kPortraitRows[] = {
	{'B', 1, 0, 0, 12, 536, 222, 614, 300},    {'B', 2, 0, 0, 12, 526, 260, 657, 411},
	{'B', 2, 1, 12, 12, 681, 121, 788, 282},   {'B', 7, 0, 0, 12, 406, 46, 531, 177},
	{'B', 7, 1, 12, 12, 270, 46, 751, 599},    {'B', 7, 2, 24, 12, 280, 26, 655, 599},
	{'B', 8, 0, 0, 12, 587, 74, 648, 162},     {'B', 8, 1, 12, 12, 258, 318, 314, 374},
	{'B', 8, 2, 24, 12, 402, 28, 532, 230},    {'B', 9, 0, 0, 12, 554, 309, 687, 456},
	{'B', 9, 1, 12, 12, 747, 55, 887, 219},    {'B', 9, 2, 24, 12, 317, 144, 726, 598},
	{'B', 9, 3, 36, 6, 1, 1, 230, 248},        {'B', 9, 4, 42, 12, 312, 163, 438, 319},
	{'B', 9, 5, 54, 12, 256, 144, 708, 600},   {'B', 9, 6, 66, 12, 80, 76, 172, 170},
	{'B', 9, 7, 78, 12, 174, 24, 564, 592},    {'B', 9, 8, 90, 12, 364, 8, 904, 562},
	{'B', 9, 9, 102, 12, 280, 36, 402, 184},   {'B', 9, 10, 114, 12, 464, 12, 580, 164},
	{'B', 9, 11, 126, 12, 226, 16, 338, 158},  {'B', 9, 12, 138, 6, 531, 323, 641, 454},
	{'B', 9, 13, 144, 12, 881, 0, 1024, 161},  {'D', 1, 0, 0, 12, 554, 6, 632, 134},
	{'D', 1, 1, 12, 12, 302, 184, 362, 284},   {'D', 1, 2, 24, 12, 339, 112, 408, 197},
	{'D', 1, 3, 36, 12, 360, 178, 570, 530},   {'D', 1, 4, 48, 12, 395, 148, 706, 557},
	{'D', 1, 5, 60, 12, 318, 118, 581, 485},   {'D', 5, 0, 0, 12, 190, 444, 458, 600},
	{'D', 5, 1, 12, 12, 170, 442, 476, 600},   {'D', 7, 0, 0, 12, 360, 104, 548, 400},
	{'D', 7, 1, 12, 12, 278, 268, 468, 428},   {'D', 8, 0, 0, 6, 79, 67, 176, 170},
	{'D', 10, 0, 0, 6, 180, 46, 698, 600},     {'D', 9, 0, 0, 12, 474, 36, 578, 234},
	{'E', 2, 0, 0, 6, 490, 192, 586, 300},     {'E', 2, 1, 6, 6, 532, 38, 646, 172},
	{'E', 2, 2, 12, 12, 627, 170, 840, 388},   {'E', 2, 3, 24, 12, 590, 240, 641, 296},
	{'E', 2, 4, 36, 12, 426, 254, 480, 314},   {'E', 6, 0, 0, 12, 388, 196, 530, 408},
	{'F', 1, 0, 0, 12, 644, 122, 704, 204},    {'F', 1, 1, 12, 12, 516, 104, 566, 170},
	{'F', 2, 0, 0, 12, 618, 198, 668, 282},    {'F', 2, 1, 12, 6, 581, 164, 825, 534},
	{'F', 2, 2, 18, 6, 329, 74, 406, 177},     {'F', 2, 3, 24, 6, 772, 278, 916, 506},
	{'F', 2, 4, 30, 12, 584, 98, 632, 164},    {'G', 3, 0, 0, 6, 0, 0, 1024, 600},
	{'G', 3, 1, 6, 6, 486, 196, 590, 334},     {'G', 3, 2, 12, 12, 452, 116, 590, 356},
	{'G', 3, 3, 24, 6, 0, 0, 1024, 600},       {'G', 4, 0, 0, 6, 0, 0, 1024, 600},
	{'H', 4, 0, 0, 12, 144, 118, 862, 600},    {'H', 4, 1, 12, 6, 396, 206, 767, 600},
	{'H', 4, 2, 18, 12, 333, 128, 799, 600},   {'H', 7, 0, 0, 12, 0, 0, 288, 288},
	{'H', 7, 1, 12, 12, 0, 0, 288, 288},       {'H', 7, 2, 24, 12, 0, 0, 288, 288},
	{'H', 8, 0, 0, 12, 314, 122, 759, 600},    {'H', 8, 1, 12, 12, 285, 64, 743, 600},
	{'H', 8, 2, 24, 12, 303, 100, 726, 600},   {'H', 9, 0, 0, 6, 456, 190, 608, 356},
	{'H', 9, 1, 6, 6, 752, 190, 936, 376},     {'H', 9, 2, 12, 6, 112, 120, 280, 352},
	{'I', 2, 0, 0, 12, 90, 79, 182, 181},      {'I', 2, 1, 12, 12, 382, 42, 484, 146},
	{'I', 2, 2, 24, 6, 682, 150, 760, 260},    {'I', 2, 3, 30, 12, 608, 191, 688, 282},
	{'I', 2, 4, 42, 12, 156, 123, 350, 371},   {'I', 2, 5, 54, 12, 405, 101, 712, 453},
	{'I', 2, 6, 66, 12, 147, 15, 427, 329},    {'I', 2, 7, 78, 12, 457, 43, 798, 418},
	{'I', 3, 0, 0, 12, 341, 103, 544, 352},    {'I', 3, 1, 12, 12, 309, 89, 586, 417},
	{'I', 3, 2, 24, 6, 554, 238, 596, 290},
};

// Still n uses archive entries 2n for the image patch and 2n + 1 for the mouths, so 40 entries
// allow stills 0-19.
const uint32 kStillEntries = 40;
const uint32 kMouthFrames = 12;
const Graphics::PixelFormat kPortraitFormat(2, 5, 6, 5, 0, 11, 5, 0, 0);

// For example, letter 'B', number 9 and part 0 give "DATAVB09.000".
Common::String portraitFile(char letter, uint number, uint part) {
	return Common::String::format("DATAV%c%02u.%03u", letter, number, part);
}

} // namespace

DashwickFilmPortrait::DashwickFilmPortrait() {}

DashwickFilmPortrait::~DashwickFilmPortrait() {}

bool DashwickFilmPortrait::stillMode() const {
	return _archive != nullptr;
}

void DashwickFilmPortrait::close() {
	_video.close();
	_archive.reset();
	_mouths.reset();
	_portraits.clear();
	_still.free();
	_composite.free();
	_loaded = false;
	// An all-ones value matches no still index that prepareStill accepts, so the next prepareStill
	// call always loads.
	_currentStill = 0xFFFFFFFF;
	_extractedTo = 0;
}

bool DashwickFilmPortrait::load(char letter, uint number) {
	// The same letter and number already loaded need no work.
	if (_loaded && _letter == letter && _number == number)
		return true;
	close();
	_letter = letter;
	_number = number;
	const Common::String film = portraitFile(letter, number, 0);
	if (Common::File::exists(Common::Path(film.c_str()))) {
		_loaded = _video.load(film.c_str());
		if (!_loaded)
			return false;
		for (const PortraitRow &row : kPortraitRows) {
			if (row.letter != letter || row.film != number)
				continue;
			assert(row.right >= row.left && row.bottom >= row.top);
			// _portraits grows to the highest portrait index seen. An index with no row keeps an
			// empty frame list, and prepareFilm fails for it.
			if (_portraits.size() <= row.portrait)
				_portraits.resize(row.portrait + 1u);
			Portrait &portrait = _portraits[row.portrait];
			portrait.first = row.first;
			portrait.rect = Common::Rect(row.left, row.top, row.right, row.bottom);
			portrait.frames.clear();
			// Only the slot count is set here; the surfaces are created as frames are extracted.
			portrait.frames.resize(row.frames);
		}
		return true;
	}
	_archive = std::make_unique<ChunkArchive>();
	_loaded = _archive->open(Common::Path(portraitFile(letter, number, 2).c_str()), kStillEntries);
	if (!_loaded)
		_archive.reset();
	return _loaded;
}

// The film path is taken when a video with frames is loaded, and the archive path otherwise.
DashwickVideo::Readiness DashwickFilmPortrait::prepare(uint n, uint budget) {
	if (_video.loaded() && _video.frameCount() > 0)
		return prepareFilm(n, budget);
	if (_archive)
		return prepareStill(n);
	return DashwickVideo::kFailed;
}

// Decodes film frames in order from _extractedTo up to the end of portrait n, at most budget
// frames per call. Each decoded frame is cut for every portrait that covers it. For example, B09
// portrait 2 starts at 24 with 12 frames, so its end is 36. A budget of 0 only reports whether
// that end has been reached.
DashwickVideo::Readiness DashwickFilmPortrait::prepareFilm(uint n, uint budget) {
	if (n >= _portraits.size() || _portraits[n].frames.empty())
		return DashwickVideo::kFailed;
	const uint32 end = _portraits[n].first + _portraits[n].frames.size();
	if (budget == 0)
		return _extractedTo < end ? DashwickVideo::kNotYet : DashwickVideo::kReady;
	for (uint step = 0; step < budget && _extractedTo < end; ++step) {
		const uint32 i = _extractedTo;
		if (!_video.decodeToFrame(i))
			return DashwickVideo::kFailed;
		const Graphics::Surface &frame = *_video.currentFrame();
		const Common::Rect bounds(frame.w, frame.h);
		for (Portrait &portrait : _portraits) {
			// The i < first test comes first, so the unsigned subtraction cannot wrap.
			if (i < portrait.first || i - portrait.first >= portrait.frames.size())
				continue;
			Graphics::ManagedSurface &cut = portrait.frames[i - portrait.first];
			cut.create(portrait.rect.width(), portrait.rect.height(), kPortraitFormat);
			// The cut is copied only when the rectangle lies wholly inside the decoded frame;
			// otherwise it stays as created.
			if (bounds.contains(portrait.rect))
				cut.blitFrom(frame, portrait.rect, Common::Point(0, 0));
		}
		_extractedTo = i + 1;
	}
	return _extractedTo >= end ? DashwickVideo::kReady : DashwickVideo::kNotYet;
}

DashwickVideo::Readiness DashwickFilmPortrait::prepareStill(uint n) {
	if (n == _currentStill)
		return DashwickVideo::kReady;
	// Files D08 and H07 use 288 x 288 stills, and all others 512 x 300.
	const bool square = (_letter == 'D' && _number == 8) || (_letter == 'H' && _number == 7);
	const uint16 width = square ? 288 : 512;
	const uint16 height = square ? 288 : 300;
	_still.create(width, height, kPortraitFormat);
	_composite.create(width, height, kPortraitFormat);
	// The current still is reset before loading, so a failure leaves no still marked as ready.
	_currentStill = 0xFFFFFFFF;
	if (!_mouths)
		_mouths = std::make_unique<DashwickAnimation>();
	Common::Array<byte> patch;
	// The 64-bit test rejects n from 20 up; for example, n = 20 gives entry 41, which is not below
	// 40.
	if (2 * (uint64)n + 1 >= kStillEntries || !_archive->readVariableChunk(2 * n, patch) ||
	    !applyDashwickPatch(patch, _still, 0, 0) || !_mouths->load(*_archive, 2 * n + 1, kMouthFrames))
		return DashwickVideo::kFailed;
	_currentStill = n;
	return DashwickVideo::kReady;
}

bool DashwickFilmPortrait::draw(Graphics::ManagedSurface &target, const Common::Rect &rect, uint n, uint frame) {
	// The budget is the film's whole frame count, so draw extracts every frame the portrait needs
	// at once. Still mode ignores the budget.
	if (prepare(n, _video.frameCount()) != DashwickVideo::kReady)
		return false;
	if (_archive) {
		_composite.blitFrom(_still);
		_mouths->draw(_composite, frame, 0, 0);
		target.blitFrom(_composite, Common::Rect(_composite.w, _composite.h), rect);
		return true;
	}
	const Graphics::Surface *film = _video.currentFrame();
	// A film without a shown frame has nothing to scale against.
	if (!film || film->w == 0 || film->h == 0)
		return false;
	const Portrait &portrait = _portraits[n];
	const uint32 w = (uint32)film->w, h = (uint32)film->h;
	const uint32 across = (uint32)MAX<int>(rect.width(), 0), down = (uint32)MAX<int>(rect.height(), 0);
	// Scales the portrait's film rectangle into rect. For example, a 512 x 300 rect over a 1024 x
	// 600 film places a left edge of 536 at 512 × 536 / 1024 = 268, and a top of 222 at 300 × 222
	// / 600 = 111.
	const Common::Rect screen(rect.left + (int16)(across * (uint32)portrait.rect.left / w),
	                          rect.top + (int16)(down * (uint32)portrait.rect.top / h),
	                          rect.left + (int16)(across * (uint32)portrait.rect.right / w),
	                          rect.top + (int16)(down * (uint32)portrait.rect.bottom / h));
	// The loop wraps, so frame 14 on a 12-frame loop shows cut 2.
	const Graphics::ManagedSurface &loop = portrait.frames[frame % portrait.frames.size()];
	target.blitFrom(loop, Common::Rect(loop.w, loop.h), screen);
	return true;
}

} // namespace Velmora
