// The console video renderer driven by a call script: every call the game
// makes, with any arguments, before the frame and from inside the raster
// handler, then the frame is drawn into a buffer of exactly its size.

#include "graphics/sega_renderer.h"
#include "sega_fuzz.h"

#include <cstring>
#include <vector>

namespace {

class Script : public Graphics::SegaRenderer::HINTClient {
public:
	Script(const uint8_t *data, size_t size) : _in(data, size) {}

	bool done() const { return _in.done(); }

	/** Runs the next call of the script. */
	void step(Graphics::SegaRenderer &sr) {
		switch (byte8() % 15) {
		case 0: {
			static const int kSides[] = {256, 512, 1024, 300, 0, -512};
			sr.setupPlaneAB(kSides[byte8() % 6], kSides[byte8() % 6]);
			break;
		}
		case 1: sr.setPlaneTableLocation((int)(byte8() % 4), word16()); break;
		case 2: sr.setSpriteTableLocation(word16()); break;
		case 3: sr.setHScrollTableLocation(word16()); break;
		case 4: sr.setHScrollMode(byte8() % 4); break;
		case 5: {
			const uint16 length = word16();
			const uint16 addr = word16();
			// The source is exactly `length` bytes long: the script's next bytes, then zeros.
			std::vector<uint8_t> src(length);
			for (uint16 i = 0; i < length && !done(); i++)
				src[i] = byte8();
			sr.loadToVRAM(src.data(), length, addr);
			break;
		}
		case 6: sr.memsetVRAM((int)word32(), byte8(), (int)word32()); break;
		case 7: sr.writeUint16VRAM((int)word32(), word16()); break;
		case 8: sr.writeUint16VSRAM((int)word32(), word16()); break;
		case 9: {
			const uint16 first = byte8();
			const uint16 count = byte8();
			std::vector<uint8_t> rgb((size_t)count * 3);
			for (auto &b : rgb)
				b = byte8();
			sr.setRenderColorTable(rgb.data(), first, count);
			break;
		}
		case 10: sr.hINT_enable(byte8() & 1); break;
		case 11: sr.hINT_setCounter(byte8()); break;
		case 12: sr.enableDisplay(byte8() & 1); break;
		case 13: sr.setAspectRatioCorrection(byte8() / 32.0, byte8() / 32.0); break;
		default: sr.setupWindowPlane(byte8(), byte8(), byte8(), byte8()); break;
		}
	}

	/** Each raster interrupt runs one more call, as the game's handlers do. */
	void hINTCallback(Graphics::SegaRenderer *sr) override {
		if (!done())
			step(*sr);
	}

private:
	uint8_t byte8() { return _in.byte8(); }
	uint16_t word16() { return _in.word16(); }
	uint32_t word32() { return _in.word32(); }

	SegaFuzz::ScriptCursor _in;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	SegaFuzz::silenceLog();
	const Graphics::PixelFormat format =
	    size && (data[0] & 1) ? Graphics::PixelFormat::createFormatRGB565() : Graphics::PixelFormat::createFormatXRGB8888();
	Graphics::SegaRenderer sr(&format);
	Script script(data, size);
	Graphics::SegaRenderer::HINTHandler handler(&script, &Graphics::SegaRenderer::HINTClient::hINTCallback);
	sr.hINT_setHandler(&handler);
	// Up to 64 calls set up the frame; the rest run from the raster handler.
	for (size_t calls = 0; calls < 64 && !script.done(); calls++)
		script.step(sr);
	int w, h;
	sr.getRealResolution(w, h);
	std::vector<uint8_t> picture((size_t)w * h * format.bytesPerPixel);
	sr.render(picture.data(), -1, -1, -1, -1);
	return 0;
}
