// Fuzzes the detection and drawing of the frames of intro scene 9010's
// closing animation. The first byte picks the form the scene expects and a
// buffer size (the scene's 1024 x 1024 buffer, or a smaller one); the rest is
// the frame. Detection and drawing must agree, and nothing may be read or
// written outside the payload or the buffer.

#include "common/textconsole.h"

#include "indexed_buffer.h"
#include "scenes/i02_frames.h"

#include "velmora_fuzz.h"

namespace {

using VelmoraFuzz::check;
using VelmoraFuzz::quiet;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size < 1 || size > 0x80000)
		return 0;
	const Velmora::I02PayloadFormat preferred = (Velmora::I02PayloadFormat)(data[0] & 3);
	const uint32 bufferBytes = data[0] & 4 ? 1024 * 1024 : 1024 * 480 - (data[0] >> 3);
	static Velmora::IndexedSurfaceBuffer buffers[2];
	Velmora::IndexedSurfaceBuffer &buffer = buffers[data[0] & 4 ? 1 : 0];
	if (buffer.byteSize != bufferBytes)
		buffer.resize(bufferBytes);

	Common::Array<byte> payload(data + 1, size - 1);
	const Velmora::I02PayloadFormat detected = Velmora::detectI02PayloadFormat(payload, bufferBytes);
	const bool drawn = Velmora::drawI02FramePayload(payload, preferred, buffer);
	if (detected == Velmora::kI02FormatBlockList)
		check(drawn);
	if (detected == Velmora::kI02FormatNone && !Velmora::i02PayloadHasFormat(payload, preferred, bufferBytes))
		check(!drawn);
	return 0;
}
