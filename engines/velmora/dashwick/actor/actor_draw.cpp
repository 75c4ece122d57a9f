/*
 * Draws the decoded canvases onto a 16-bit screen: scaled down by the hero's height, tinted, and
 * hidden wherever the room mask puts a nearer region. The shadow then darkens the background and
 * the colour is blended in by coverage. The full form takes camera, height, tint and depth
 * thresholds from RenderParams. The demo form derives the height from perspectiveHeight and the
 * tint from the light zone, then calls it.
 */
#include "dashwick/actor/actor.h"

#include "graphics/managed_surface.h"

#include "dashwick/resources/loaders.h"

#include <algorithm>

namespace Velmora {

namespace {

// The room shows on screen rows 84 to 683; camera.y is the room row at screen row 84.
const int kWindowTop = 84;
const int kWindowBottom = 684;
// At this height the canvas is drawn unscaled.
const int kFullHeight = 455;
const int kDemoRoomWidth = 1376;

struct Rgb {
	uint32 r, g, b;
};

// RGB 5-6-5: red 5 bits, green 6, blue 5.
Rgb split(uint16 c) {
	return {(uint32)(c >> 11), (uint32)((c >> 5) & 63), (uint32)(c & 31)};
}

uint16 join(const Rgb &c) {
	return (uint16)(c.r << 11 | c.g << 5 | c.b);
}

/** The canvas scale in 256ths: never enlarged, never below 1. */
int canvasScale(float height) {
	// Height 227.5 gives 128, half size; a NaN height fails the test below and gives 1.
	const float s = height * 256.0f / (float)kFullHeight;
	if (!(s >= 1.0f))
		return 1;
	return s > 256.0f ? 256 : (int)s;
}

} // namespace

// Piecewise straight lines over the demo floor: (1100, 500) takes the first branch and gives about
// 399.6, a canvas scale of 224.
float DashwickActor::perspectiveHeight(Common::Point p) {
	const float x = p.x, y = p.y;
	if (x > 1079 && y <= 541)
		return y * 0.9864865f - 93.675674f;
	if (x >= 1216 && y > 541)
		return x * 0.2857143f + 93.85714f;
	return (((y * 1.47f - 348.04f) + x * 0.058927f) + 362.46262f) * 0.5f;
}

void DashwickActor::draw(Graphics::ManagedSurface &screen, const RenderParams &params, const Common::Array<byte> &mask,
                         const Common::Array<byte> &regionTable) const {
	if (_model < 0 || params.roomWidth <= 0 || mask.size() % (uint32)params.roomWidth != 0 ||
	    regionTable.size() != kDashwickMaskTableSize || screen.format.bytesPerPixel != 2)
		return;
	const int roomWidth = params.roomWidth;
	const int roomHeight = (int)(mask.size() / (uint32)roomWidth);
	const int s = canvasScale(params.height);
	// The canvas origin on screen is placed so the scaled anchor lands on the floor point.
	const int left = params.position.x - params.camera.x - s * _anchorX / 256;
	const int top = params.position.y - params.camera.y + kWindowTop - s * _anchorY / 256;

	// Clipping to the scaled frame, the screen, the room's extent and the view rows keeps every
	// mask index inside the mask.
	const int x0 = std::max({left + s * _frameRect.left / 256, 0, -params.camera.x});
	const int y0 = std::max({top + s * _frameRect.top / 256, kWindowTop, kWindowTop - params.camera.y});
	const int x1 = std::min({left + s * _frameRect.right / 256, (int)screen.w, roomWidth - params.camera.x});
	const int y1 = std::min({top + s * _frameRect.bottom / 256, std::min((int)screen.h, kWindowBottom),
	                         kWindowTop - params.camera.y + roomHeight});
	if (x0 >= x1 || y0 >= y1)
		return;

	uint16 tinted[256];
	for (uint c = 0; c < 256; ++c) {
		const Rgb rgb = split(_palette[c]);
		// Each channel is scaled by its tint percent and masked to its bit width; red 31 at 55
		// gives 17.
		tinted[c] = join({rgb.r * params.tint[0] / 100 & 31, rgb.g * params.tint[1] / 100 & 63,
		                  rgb.b * params.tint[2] / 100 & 31});
	}
	// Box filtering is used only when the canvas is shrunk.
	const bool smooth = params.antialias && s < 256;
	const int64 canvasW = _width, canvasH = _height;
	for (int y = y0; y < y1; ++y) {
		uint16 *row = (uint16 *)screen.getBasePtr(0, y);
		// Canvas rows sy to sy2 fall on this screen row; at s 128 each screen row takes two.
		const int64 sy = (int64)(y - top) * 256 / s;
		const int64 sy2 = std::min<int64>((int64)(y - top + 1) * 256 / s, canvasH);
		const uint32 maskRow = (uint32)(y - kWindowTop + params.camera.y) * (uint32)roomWidth;
		for (int x = x0; x < x1; ++x) {
			const byte region = mask[maskRow + (uint32)(x + params.camera.x)];
			// Depth 0 never hides the hero, above 9 always does, and 1 to 9 hide him unless his y
			// exceeds that class's threshold. With the default thresholds, every class from 1 to 9
			// hides him.
			const byte depth = regionTable[512 + region];
			if (depth != 0 && (depth > 9 || params.position.y <= params.depthThresholds[depth]))
				continue;
			const int64 sx = (int64)(x - left) * 256 / s;
			if (sx < 0 || sy < 0 || sx >= canvasW || sy >= canvasH)
				continue;
			Rgb colour;
			uint32 a, h;
			if (!smooth) {
				const uint32 i = (uint32)(sy * canvasW + sx);
				colour = split(tinted[_colour[i]]);
				a = _coverage[i];
				h = _shadow[i];
			} else {
				const int64 sx2 = std::min<int64>((int64)(x - left + 1) * 256 / s, canvasW);
				const uint32 n = (uint32)((sx2 - sx) * (sy2 - sy));
				if (n == 0)
					continue;
				Rgb sum = {0, 0, 0};
				a = h = 0;
				// The box is averaged over all n texels, but colour sums only covered texels.
				for (int64 by = sy; by < sy2; ++by) {
					for (int64 bx = sx; bx < sx2; ++bx) {
						const uint32 i = (uint32)(by * canvasW + bx);
						if (_coverage[i]) {
							const Rgb c = split(tinted[_colour[i]]);
							sum.r += c.r;
							sum.g += c.g;
							sum.b += c.b;
						}
						a += _coverage[i];
						h += _shadow[i];
					}
				}
				colour = {sum.r / n, sum.g / n, sum.b / n};
				a /= n;
				h /= n;
			}
			Rgb out = split(row[x]);
			// Shadow darkens first, by at most half: h 255 keeps 128 of 255.
			if (h > 0) {
				const uint32 keep = 255 - h / 2;
				out = {out.r * keep / 255, out.g * keep / 255, out.b * keep / 255};
			}
			// Colour is blended by coverage after the shadow, so the shadow still shows where
			// coverage is zero.
			if (a > 0) {
				out = {(a * colour.r + (255 - a) * out.r) / 255, (a * colour.g + (255 - a) * out.g) / 255,
				       (a * colour.b + (255 - a) * out.b) / 255};
			}
			row[x] = join(out);
		}
	}
}

void DashwickActor::draw(Graphics::ManagedSurface &screen, Common::Point position, int cameraX, int viewTop,
                         const Common::Array<byte> &mask, const Common::Array<byte> &regionTable, bool warmLight,
                         bool antialias) const {
	// Tints are listed per light zone 0 to 5; warm light replaces zones 1 and 2.
	static const uint8 kZoneTints[6][3] = {{100, 100, 100}, {55, 50, 45}, {55, 50, 45},
	                                       {85, 80, 75},    {75, 70, 65}, {70, 65, 60}};
	static const uint8 kWarmTints[3][3] = {{100, 100, 100}, {90, 85, 80}, {80, 75, 70}};
	const uint zone = std::min<uint>(findDashwickLight(position, kDemoRoomWidth, mask, regionTable), 5);
	RenderParams params;
	params.position = position;
	// viewTop is the screen row of the room's top row, so the room row at screen row 84 is 84 -
	// viewTop.
	params.camera = Common::Point((int16)cameraX, (int16)(kWindowTop - viewTop));
	params.roomWidth = kDemoRoomWidth;
	params.height = perspectiveHeight(position);
	const uint8 *tint = warmLight && zone >= 1 && zone <= 2 ? kWarmTints[zone] : kZoneTints[zone];
	std::copy(tint, tint + 3, params.tint);
	params.antialias = antialias;
	draw(screen, params, mask, regionTable);
}

} // namespace Velmora
