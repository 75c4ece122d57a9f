// Fuzzes the game font's readers: the input is a uint32 LE length, that many
// bytes of executable (searched for the character map) and the rest as
// RESOURCE.000. A loaded font must measure every character within its
// maximum width and draw anywhere without leaving the target; subtitles made
// from the input are wrapped, laid out and drawn with it.

#include "common/endian.h"
#include "common/memstream.h"
#include "common/str.h"
#include "common/textconsole.h"
#include "graphics/surface.h"

#include "font.h"
#include "speech_overlay.h"

#include "velmora_fuzz.h"

namespace {

using VelmoraFuzz::check;
using VelmoraFuzz::quiet;

Graphics::Surface &screen() {
	static Graphics::Surface s;
	if (s.empty())
		s.create(640, 480, Graphics::PixelFormat::createFormatCLUT8());
	return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size < 4 || size > 0x1000000)
		return 0;
	uint32 exeSize = READ_LE_UINT32(data);
	if (exeSize > size - 4)
		exeSize = (uint32)(size - 4);
	const byte *exeData = data + 4;
	const byte *resourceData = exeData + exeSize;
	const uint32 resourceSize = (uint32)(size - 4 - exeSize);

	Common::MemoryReadStream exe(exeData, exeSize);
	Common::MemoryReadStream resource(resourceData, resourceSize);
	Velmora::VelmoraFont font;
	const bool loaded = font.loadFromStreams(resource, exeSize ? &exe : nullptr, "RESOURCE.000", "GRUMLETS.EXE");
	check(font.characterMap().size() == 256);
	check(loaded == font.isLoaded());

	// A read at an address taken from the input, of a length it names too.
	if (exeSize >= 8) {
		Common::Array<byte> out(READ_LE_UINT16(exeData + 4) % 4096, 0);
		Velmora::VelmoraFont::readPeDataAtVa(exe, READ_LE_UINT32(exeData), out);
	}
	if (!loaded)
		return 0;

	check(font.getMaxCharWidth() >= 8);
	Graphics::Surface &s = screen();
	font.shadowColor = 7;
	for (uint32 c = 0; c < 256; c++) {
		const int w = font.getCharWidth(c);
		check(w >= 0 && w <= font.getMaxCharWidth());
		font.drawChar(&s, c, (int)(c * 3) - 40, (int)(c % 7) * 80 - 30, c);
		font.drawChar(&s, c, 630, 470, c);
	}

	// Subtitle lines from the input's last bytes (NUL stops a C string, so the
	// text is built with its length).
	const uint32 textSize = resourceSize < 400 ? resourceSize : 400;
	const Common::String text((const char *)resourceData + resourceSize - textSize, textSize);
	Velmora::SpeechOverlay overlay;
	overlay.visible = true;
	overlay.colour = 253;
	const int anchor = textSize ? resourceData[resourceSize - 1] * 3 - 60 : 0;
	Velmora::wrapSpeechOverlayText(text, anchor, overlay.lines, (Velmora::SpeechOverlayWrapStyle)(anchor & 1));
	check(overlay.lines.size() <= Velmora::kSpeechOverlayMaxLines);
	Velmora::layoutSpeechOverlay(overlay, &font, anchor, anchor, 0);
	check(overlay.top >= 1 && overlay.top <= 479);
	Velmora::drawSpeechOverlayText(overlay, &font, s, 0, 0);
	return 0;
}
