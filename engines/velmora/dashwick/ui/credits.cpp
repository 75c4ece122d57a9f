/*
 * Loads the credits roll as rows of RGB565 pixels plus an optional closing picture, then draws
 * each phase from the time elapsed since the owner's start. load reads the chunks and passes them
 * to loadFrom, which decodes the roll into 16-bit pixels. draw picks the scroll, hold, fade or
 * picture phase from _now - _start, and finished uses the same boundaries, so the owner stops
 * right after the last fade.
 */
#include "dashwick/ui/credits.h"

#include "common/endian.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/ui/presentation.h"

#include <algorithm>

namespace Velmora {

namespace {

// Two bytes per pixel, so each 400-pixel row is 800 bytes.
const uint32 kRowBytes = DashwickCredits::kRollWidth * 2;
// 480,000 / 800 = 600 rows at the least.
const uint32 kMinRollBytes = 480000;
const uint32 kMaxRollBytes = 16000000;
const int kViewRows = kDashwickViewportBottom - kDashwickViewportTop + 1;
const uint32 kHold = 4000;
const uint32 kFade = 500;
const uint32 kPictureEnd = 65000;
const int kEdgeRows = 30;

// Each channel is multiplied by level / max and rounded down: level 15 of 30 halves it.
uint16 scaled(uint16 c, uint32 level, uint32 max) {
	const uint32 r = ((c >> 11) & 0x1F) * level / max;
	const uint32 g = ((c >> 5) & 0x3F) * level / max;
	const uint32 b = (c & 0x1F) * level / max;
	return (uint16)(r << 11 | g << 5 | b);
}

} // namespace

bool DashwickCredits::load() {
	if (loaded())
		return true;
	Common::Array<byte> roll, picture;
	if (!readDashwickGlobalChunk(152, roll))
		return false;
	// The picture's read result is not checked; draw and finished treat an empty _background as no
	// picture.
	readDashwickGlobalChunk(160, picture);
	return loadFrom(roll, picture);
}

bool DashwickCredits::loadFrom(const Common::Array<byte> &roll, const Common::Array<byte> &picture) {
	// With 800-byte rows, 480,800 bytes passes and 480,400 fails for the partial row.
	if (roll.size() % kRowBytes != 0 || roll.size() < kMinRollBytes || roll.size() > kMaxRollBytes)
		return false;
	_rollHeight = (int)(roll.size() / kRowBytes);
	_roll.resize(roll.size() / 2);
	for (uint i = 0; i < _roll.size(); i++)
		_roll[i] = READ_LE_UINT16(roll.data() + i * 2);
	_background.free();
	loadDashwickSurface(picture, 1024, kViewRows, _background);
	return true;
}

uint32 DashwickCredits::scrollTime() const {
	return (uint32)(_rollHeight - kViewRows) * 10;
}

bool DashwickCredits::finished() const {
	// Without a picture the credits end after scroll + 4 s hold + 0.5 s fade; with one, after
	// scroll + 65 s + 0.5 s.
	const uint32 end = _background.empty() ? scrollTime() + kHold + kFade : scrollTime() + kPictureEnd + kFade;
	return _now - _start >= end;
}

void DashwickCredits::draw(Graphics::ManagedSurface &screen) const {
	screen.clear(0);
	if (!loaded() || screen.format.bytesPerPixel != 2)
		return;
	const uint32 t = _now - _start;
	const uint32 e = scrollTime();
	if (t < e + kHold + kFade || _background.empty()) {
		drawRoll(screen, t);
		// The fade level falls 2 per ms from 1000, reaching 0 after 500 ms.
		if (t > e + kHold)
			dimDashwickViewport(screen, t >= e + kHold + kFade ? 0 : 1000 - 2 * (t - e - kHold), 1000);
		return;
	}
	screen.blitFrom(_background, Common::Point(0, kDashwickViewportTop));
	const uint32 u = t - e - kHold - kFade;
	// The picture fades in over u's first 500 ms. Fade-out begins once u passes 60,500, which is t
	// - e past 65,000.
	if (u < kFade)
		dimDashwickViewport(screen, 2 * u, 1000);
	else if (u > kPictureEnd - kHold - kFade)
		dimDashwickViewport(screen, 1000 - std::min<uint32>(2 * (t - e - kPictureEnd), 1000), 1000);
}

void DashwickCredits::drawRoll(Graphics::ManagedSurface &screen, uint32 t) const {
	// top stops at the last full screen of rows, so the roll rests on its end during the hold.
	const int top = (int)std::min<uint32>(t / 10, (uint32)(_rollHeight - kViewRows));
	const int right = std::min<int>(kRollX + kRollWidth, screen.w);
	for (int row = 0; row < kViewRows; row++) {
		const int y = kDashwickViewportTop + row;
		if (y >= screen.h)
			break;
		// d is the distance to the nearer viewport edge: row 0 draws black and row 15 at half,
		// fading the roll's top and bottom 30 rows.
		const int d = std::min(row, kViewRows - 1 - row);
		const uint16 *src = _roll.data() + (size_t)(top + row) * kRollWidth;
		uint16 *dst = (uint16 *)screen.getBasePtr(0, y);
		for (int x = kRollX; x < right; x++) {
			const uint16 c = src[x - kRollX];
			dst[x] = d < kEdgeRows ? scaled(c, (uint32)d, kEdgeRows) : c;
		}
	}
	screen.addDirtyRect(Common::Rect(0, 0, screen.w, screen.h));
}

} // namespace Velmora
