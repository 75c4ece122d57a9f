/*
 * Default OSystem behaviour that backends may override. It provides the global g_system pointer,
 * the preferred pixel formats, a row-by-row fillScreen built on copyRectToScreen, a safe overlay
 * area of at least 1 x 1, the stretch-mode table, local time of day, and logging to the standard
 * streams.
 */
#include "backend/system.h"

#include "graphics/managed_surface.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

// Backends install themselves here. Code that runs before that sees null.
OSystem *g_system = nullptr;

std::list<Graphics::PixelFormat> OSystem::getSupportedFormats() const {
	// Preference order: glimmark takes the first 4-byte format without alpha.
	return {Graphics::PixelFormat::createFormatXRGB8888(), Graphics::PixelFormat::createFormatARGB8888(),
	        Graphics::PixelFormat::createFormatRGB565(), Graphics::PixelFormat::createFormatRGB555(),
	        Graphics::PixelFormat::createFormatCLUT8()};
}

// The color's bytes are written low byte first, one row is built, and the same row is copied for
// each line. For example, RGB565 color 0xF800 becomes the bytes 00 F8 for each pixel.
void OSystem::fillScreen(uint32 color) {
	// Backends with direct access override this; the fallback writes rows.
	int w = getWidth(), h = getHeight();
	Graphics::PixelFormat fmt = getScreenFormat();
	if (w <= 0 || h <= 0)
		return;
	std::vector<byte> row((size_t)w * fmt.bytesPerPixel);
	for (int x = 0; x < w; x++) {
		byte *p = &row[(size_t)x * fmt.bytesPerPixel];
		for (int b = 0; b < fmt.bytesPerPixel; b++)
			p[b] = (byte)(color >> (8 * b));
	}
	for (int y = 0; y < h; y++)
		copyRectToScreen(row.data(), (int)row.size(), 0, y, w, 1);
}

Common::Rect OSystem::getSafeOverlayArea(int16 *width, int16 *height) {
	int16 w = 0, h = 0;
	if (const Graphics::ManagedSurface *overlay = getOverlaySurface()) {
		w = overlay->w;
		h = overlay->h;
	} else {
		w = getWidth();
		h = getHeight();
	}
	// Callers size pictures by it: an empty area would stop them.
	w = std::max<int16>(w, 1);
	h = std::max<int16>(h, 1);
	if (width)
		*width = w;
	if (height)
		*height = h;
	return Common::Rect(w, h);
}

// The ids equal the SdlBackend::StretchMode values. The nullptr entry terminates the list for
// callers that walk it.
const OSystem::GraphicsMode *OSystem::getSupportedStretchModes() const {
	static const GraphicsMode modes[] = {
	    {"fit", "Fit to window", 0},
	    {"center", "Center", 1},
	    {"pixel-perfect", "Pixel-perfect scaling", 2},
	    {"even-pixels", "Even pixels", 3},
	    {nullptr, nullptr, 0}};
	return modes;
}

// Uses the POSIX localtime_r on the current time. skipRecord is not used.
void OSystem::getTimeAndDate(TimeDate &td, bool skipRecord) const {
	time_t now = time(nullptr);
	struct tm local;
	localtime_r(&now, &local);
	td.tm_sec = local.tm_sec;
	td.tm_min = local.tm_min;
	td.tm_hour = local.tm_hour;
	td.tm_mday = local.tm_mday;
	td.tm_mon = local.tm_mon;
	td.tm_year = local.tm_year;
	td.tm_wday = local.tm_wday;
}

void OSystem::logMessage(LogMessageType type, const char *message) {
	// Info and debug messages go to stdout, warnings and errors to stderr. Flushing right away
	// keeps messages in order relative to other output and prevents loss on a crash.
	FILE *out = (type == LogMessageType::kInfo || type == LogMessageType::kDebug) ? stdout : stderr;
	fputs(message, out);
	fflush(out);
}
