/*
 * Runs the demos' ending as a state machine on the owner's clock. load prepares either a sorted
 * list of every bitmap found or the scene: backdrop, animation slots, patches, final card and skip
 * icon. start resets the timers and picks random starting frames; update advances ticks, states
 * and fades; draw renders the current state. In scene mode kScene lasts 12 s, then each numbered
 * screenshot that opens and passes its checks, then kFinalCard. In slideshow mode each bitmap
 * shows 3 s before the state becomes kFinished.
 */
#include "dashwick/ui/ending.h"

#include "common/archive.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/str.h"
#include "common/textconsole.h"
#include "graphics/surface.h"
#include "image/bmp.h"

#include "chunk_archive.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"

#include <algorithm>

namespace Velmora {

namespace {

const Graphics::PixelFormat kRgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
const uint32 kArchiveEntries = 40;
const int kViewportTop = 84;
const uint32 kTick = 80;
const uint32 kSceneLength = 12000;
const uint32 kFade = 500;
const uint kScreenshots = 16;

struct SlotSource {
	uint slot, chunk, frames;
};
// Slot 4 has no source; neither tick nor draw uses it.
const SlotSource kSlotSources[] = {{0, 9, 48}, {1, 10, 700}, {2, 11, 186}, {3, 12, 31}, {5, 14, 307}, {6, 15, 1052}};

/** The bit count a Windows bitmap's header states; 0 when it has none. */
uint bitmapBits(const Common::Array<byte> &file) {
	// In a Windows bitmap the bit count sits at file offset 28, after the 14-byte file header.
	return file.size() >= 30 ? READ_LE_UINT16(file.data() + 28) : 0;
}

} // namespace

DashwickEnding::DashwickEnding(Audio::Mixer *mixer, Common::Language language)
    : _mixer(mixer), _random("dashwickEnding"), _language(language) {}

DashwickEnding::~DashwickEnding() {}

bool DashwickEnding::load(bool slideshow) {
	_slideshow = slideshow;
	_audio = std::make_unique<DashwickAudio>(_mixer, slideshow);
	if (slideshow) {
		Common::ArchiveMemberList members;
		SearchMan.listMatchingMembers(members, Common::Path("*.bmp"));
		for (const Common::ArchiveMemberPtr &member : members)
			_slidePaths.push_back(member->getPathInArchive());
		// Sorting by path string makes the slide order independent of the search order.
		std::sort(_slidePaths.begin(), _slidePaths.end(),
		          [](const Common::Path &a, const Common::Path &b) { return a.toString() < b.toString(); });
		return true;
	}
	ChunkArchive scene, card;
	if (!scene.open(Common::Path("RESOURCE.E01"), kArchiveEntries) ||
	    !card.open(Common::Path("RESOURCE.X01"), kArchiveEntries) ||
	    !loadDashwickSurface(scene, 0, 1024, 600, _backdrop) || !loadDashwickSurface(card, 1, 1024, 600, _finalCard) ||
	    !loadDashwickSurface(118, 48, 48, _skipIcon))
		return false;
	// Chunks 3 to 7 are patched permanently into the backdrop.
	for (uint chunk = 3; chunk <= 7; chunk++) {
		Common::Array<byte> patch;
		if (!scene.readVariableChunk(chunk, patch) || !applyDashwickPatch(patch, _backdrop, 0, 0))
			return false;
	}
	for (const SlotSource &source : kSlotSources) {
		_slots[source.slot].frames = source.frames;
		if (!_slots[source.slot].animation.load(scene, source.chunk, source.frames))
			return false;
	}
	// Chunks 16 and 17 are applied to a throwaway copy only to check that they apply; draw lays
	// them over the screen on chosen frames.
	Graphics::ManagedSurface test(_backdrop);
	for (uint i = 0; i < 2; i++)
		if (!scene.readVariableChunk(16 + i, _patches[i]) || !applyDashwickPatch(_patches[i], test, 0, 0))
			return false;
	return true;
}

void DashwickEnding::start(uint32 now) {
	_state = kScene;
	_slideIndex = 0;
	_slideStart = _now = _lastTick = now;
	_fadeStart = _fadeLength = 0;
	if (_slideshow) {
		nextSlide(now);
		if (_state == kSlide)
			_audio->playDemoSlideshowMusic();
		return;
	}
	_slots[0].frame = 0;
	_slots[0].running = true;
	// Each of slots 1, 2 and 5 either runs from a random frame or rests on its last frame, with
	// even odds.
	for (uint slot : {1u, 2u, 5u}) {
		Slot &s = _slots[slot];
		s.running = _random.getRandomNumber(1) != 0;
		s.frame = s.running ? (int)_random.getRandomNumber(s.frames - 1) : (int)s.frames - 1;
	}
	// Only one of slots 3 and 6 runs: 6 from a random frame in 0..79 with 3 on frame 30, its last,
	// or 3 from frame 0 with 6 on frame 1051, its last.
	if (_random.getRandomNumber(1)) {
		_slots[3].running = false;
		_slots[3].frame = 30;
		_slots[6].running = true;
		_slots[6].frame = (int)_random.getRandomNumber(79);
	} else {
		_slots[3].running = true;
		_slots[3].frame = 0;
		_slots[6].running = false;
		_slots[6].frame = 1051;
	}
	// The value playMusic returns is added to now; the final card stays at least until this time.
	_musicEnd = now + _audio->playMusic(21, false, false);
	_audio->playEffect(12, 30, 0, true);
}

void DashwickEnding::skip(uint32) {
	_state = kFinished;
	_audio->stopEffect();
	_audio->stopMusic();
}

bool DashwickEnding::openSlide(uint index) {
	const Common::Path path = _slideshow ? _slidePaths[index - 1]
	                                     : Common::Path(Common::String::format("%02u.bmp", index).c_str());
	if (!Common::File::exists(path))
		return false;
	Common::Array<byte> file;
	Image::BitmapDecoder bitmap;
	const Graphics::Surface *picture =
	    readDashwickFile(path, file) && bitmap.loadFromMemory(file.data(), file.size()) ? bitmap.getSurface() : nullptr;
	// Only 1024 x 600 bitmaps deeper than 16 bits, by both decoded format and header, are shown;
	// others are skipped with a warning.
	if (!picture || picture->w != 1024 || picture->h != 600 || picture->format.bytesPerPixel <= 2 ||
	    bitmapBits(file) <= 16) {
		warning("Dashwick: invalid promotional screenshot %02u.bmp", index);
		return false;
	}
	_slide.create(1024, 600, kRgb565);
	_slide.blitFrom(*picture);
	return true;
}

void DashwickEnding::nextSlide(uint32 now) {
	_fadeLength = 0;
	_slideStart = now;
	_audio->stopEffect();
	const uint count = _slideshow ? _slidePaths.size() : kScreenshots;
	for (;;) {
		// Indices whose screenshot fails are skipped. After the last index, the slideshow finishes
		// and the scene moves to the final card.
		if (++_slideIndex > count) {
			_slide.free();
			if (_slideshow) {
				_state = kFinished;
				_audio->stopMusic();
			} else {
				_state = kFinalCard;
			}
			return;
		}
		if (openSlide(_slideIndex)) {
			_state = kSlide;
			return;
		}
	}
}

void DashwickEnding::tickOccasional(Slot &slot, uint chance) {
	if (!slot.running) {
		// chance 10 gives a 1 in 10 start each tick, chance 50 a 1 in 50.
		if (_random.getRandomNumber(chance - 1) == 0) {
			slot.running = true;
			slot.frame = 0;
		}
	} else if (slot.frame + 1 < (int)slot.frames) {
		slot.frame++;
	} else {
		slot.running = false;
	}
}

void DashwickEnding::tick() {
	// Slot 0 loops without end.
	_slots[0].frame = (_slots[0].frame + 1) % (int)_slots[0].frames;
	tickOccasional(_slots[1], 10);
	tickOccasional(_slots[2], 10);
	tickOccasional(_slots[5], 50);
	for (uint slot : {3u, 6u}) {
		Slot &s = _slots[slot];
		if (!s.running)
			continue;
		if (s.frame + 1 < (int)s.frames)
			s.frame++;
		else
			s.running = false;
	}
}

void DashwickEnding::update(uint32 now) {
	_now = now;
	if (_slideshow) {
		if (_state == kSlide && now - _slideStart >= 3000)
			nextSlide(now);
		return;
	}
	switch (_state) {
	case kScene:
		// Fixed 80 ms ticks catch up. After 250 ms, three ticks run and _lastTick moves 240 ms,
		// carrying 10 ms.
		while (now - _lastTick >= kTick) {
			_lastTick += kTick;
			tick();
		}
		if (now - _slideStart >= kSceneLength)
			nextSlide(_slideStart + kSceneLength);
		break;
	case kSlide:
	case kFinalCard: {
		if (!_fadeLength) {
			uint32 end = _slideStart + 5500;
			// Fade-out starts 5.5 s after a slide opens. The final card waits 5.5 s, 20.5 s in
			// French, or until the music ends if that is later.
			if (_state == kFinalCard)
				end = std::max(_slideStart + (_language == Common::FR_FRA ? 20500 : 5500), _musicEnd);
			// The signed difference keeps the test right across clock wrap-around.
			if ((int32)(now - end) < 0)
				break;
			_fadeStart = end;
			_fadeLength = kFade;
		}
		const uint32 elapsed = now - _fadeStart;
		if (elapsed < kFade) {
			if (_state == kFinalCard)
				_audio->setMusicVolume(100, -(int)(elapsed * 5000 / kFade));
			break;
		}
		if (_state == kSlide) {
			// Anchoring at the fade's end keeps the slide's start time independent of update
			// timing.
			nextSlide(_fadeStart + kFade);
		} else {
			_state = kFinished;
			_audio->stopMusic();
		}
		break;
	}
	default:
		break;
	}
}

void DashwickEnding::drawCard(Graphics::ManagedSurface &screen, uint32 t) const {
	screen.blitFrom(_state == kSlide ? _slide : _finalCard, Common::Point(0, kViewportTop));
	// The band is blanked during odd half-second periods after 500 ms, at 1000 to 1500 ms, 2000 to
	// 2500 ms and so on. Only German and French have a band position.
	if (_state == kFinalCard && t >= 500 && ((t - 500) / 500) % 2 == 1) {
		if (_language == Common::DE_DEU)
			screen.fillRect(Common::Rect(372, 414, 652, 439), 0);
		else if (_language == Common::FR_FRA)
			screen.fillRect(Common::Rect(373, 267, 653, 292), 0);
	}
}

void DashwickEnding::draw(Graphics::ManagedSurface &screen) const {
	screen.clear(0);
	const uint32 t = _now - _slideStart;
	if (_slideshow) {
		if (_state == kSlide)
			screen.blitFrom(_slide, Common::Point(0, kViewportTop));
		return;
	}
	switch (_state) {
	case kScene: {
		screen.blitFrom(_backdrop, Common::Point(0, kViewportTop));
		// Slots 0, 2, 5 and 1 are drawn first, then the patches on chosen frames of slot 1, then
		// slots 3 and 6 on top.
		for (uint slot : {0u, 2u, 5u, 1u})
			_slots[slot].animation.draw(screen, (uint)_slots[slot].frame, 0, kViewportTop);
		const int frame = _slots[1].frame;
		if (_slots[1].running && frame >= 257 && frame <= 336)
			applyDashwickPatch(_patches[0], screen, kViewportTop, 0);
		if (_slots[1].running && ((frame >= 257 && frame <= 336) || (frame >= 507 && frame <= 532)))
			applyDashwickPatch(_patches[1], screen, kViewportTop, 0);
		for (uint slot : {3u, 6u})
			_slots[slot].animation.draw(screen, (uint)_slots[slot].frame, 0, kViewportTop);
		// The scene's last 2 s dim it, from 1000 at 10 s to 0 at 12 s.
		if (t >= 10000)
			dimDashwickViewport(screen, (kSceneLength - std::min(t, kSceneLength)) / 2, 1000);
		break;
	}
	case kSlide:
	case kFinalCard: {
		// During a fade the blink time freezes at the fade's start, so the band holds its state.
		drawCard(screen, _fadeLength ? _fadeStart - _slideStart : t);
		// A fade-out falls from 1000 to 0 over 500 ms; otherwise the first 500 ms fade in at 2 per
		// ms.
		if (_fadeLength)
			dimDashwickViewport(screen, (kFade - std::min(_now - _fadeStart, kFade)) * 1000 / kFade, 1000);
		else if (t < 500)
			dimDashwickViewport(screen, 2 * t, 1000);
		break;
	}
	default:
		break;
	}
	// The skip icon shows in the scene and on slides, but not on the final card.
	if (_state == kScene || _state == kSlide)
		screen.blitFrom(_skipIcon, Common::Point(976, 720));
}

} // namespace Velmora
