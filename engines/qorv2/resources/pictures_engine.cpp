// The engine's picture readers over the resource stream.

#include "common/textconsole.h"

#include "qorv2.h"

namespace Qorv2 {

// Each of the kCursorCount records starts with a u32: nonzero means two skipped bytes and an image
// record follow, and zero gives an empty frame. Frames are appended, so _cursorImages must be
// empty beforehand for frame n to land in slot n.
void Qorv2Engine::readImageResources(Common::SeekableReadStream *stream) {
	for (uint n = 0; n < kCursorCount; n++) {
		AnimFrame frame;
		if (stream->readUint32LE() != 0) {
			stream->skip(2);
			frame.readFromStream(stream);
		}
		_cursorImages.push_back(frame);
	}
}

Graphics::ManagedSurface Qorv2Engine::readRLEImage(int64 offset, Common::SeekableReadStream *stream) {
	Graphics::ManagedSurface surface(320, 200);
	surface.clear(0);
	stream->seek(offset);
	readRleRows(stream, surface, kRleRowBuffer, "readRLEImage()");
	return surface;
}

bool Qorv2Engine::readMegaPicImage(Common::SeekableReadStream *stream, int width, int height,
                                   Graphics::ManagedSurface &surface) {
	if (!stream || width <= 0 || height <= 0)
		return false;
	return decodeMegaPic(stream, width, height, surface);
}

void Qorv2Engine::readPalette(Common::SeekableReadStream *stream, Graphics::Palette &palette) {
	readPaletteRecord(stream, palette);
}

// Converts in place, so it must run only once per palette: 63 becomes (63 x 259 + 33) >> 6 = 255,
// and 32 becomes 130.
void Qorv2Engine::expandPalette6To8(Graphics::Palette &palette) {
	byte *data = palette.data();
	for (uint i = 0; i < palette.size() * 3; i++)
		data[i] = expandComponent6To8(data[i]);
}

} // namespace Qorv2
