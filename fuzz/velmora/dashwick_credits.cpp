// Builds the credits roll and its closing picture from a small input and
// draws them. The roll must be at least 600 rows, so the input is only its
// head: byte 0 adds rows; byte 1 chooses a ragged roll, a short one, a
// picture (whole or ragged), whether to draw and the moment; byte 2 the
// ragged bytes and the time; the rest, repeated, fills the pixels.

#include "graphics/managed_surface.h"

#include "dashwick/ui/credits.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const uint32 kRowBytes = 800;
const uint32 kPictureBytes = 1024 * 600 * 2;

/** `size` bytes of `pattern` over and over, copied in doubling blocks. */
void fill(Common::Array<byte> &out, uint32 size, const uint8_t *pattern, size_t length) {
	if (out.size() != size)
		out.resize(size, 0);
	if (!size)
		return;
	if (!length) {
		memset(out.data(), 0, size);
		return;
	}
	uint32 done = (uint32)std::min<size_t>(length, size);
	memcpy(out.data(), pattern, done);
	while (done < size) {
		const uint32 more = std::min(done, size - done);
		memcpy(out.data() + done, out.data(), more);
		done += more;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 3 || size > 4096)
		return 0;
	const uint8_t *pattern = data + 3;
	const size_t length = size - 3;
	uint32 rollBytes = (600 + data[0] % 16) * kRowBytes;
	if (data[1] & 1)
		rollBytes += data[2] % kRowBytes;
	if (data[1] & 2)
		rollBytes -= kRowBytes;
	// Kept from run to run, so that the large buffers are not made anew each time.
	static Common::Array<byte> roll, picture, raggedPicture;
	static const Common::Array<byte> noPicture;
	static Velmora::DashwickCredits credits;
	fill(roll, rollBytes, pattern, length);
	const Common::Array<byte> *shown = &noPicture;
	if ((data[1] & 28) == 28) {
		fill(picture, kPictureBytes, pattern, length);
		shown = &picture;
	} else if ((data[1] & 28) == 4) {
		fill(raggedPicture, kPictureBytes - 2, pattern, length);
		shown = &raggedPicture;
	}
	if (!credits.loadFrom(roll, *shown))
		return 0;
	static Graphics::ManagedSurface screen(1024, 768, Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
	credits.setStart(1000);
	const uint32 rows = rollBytes / kRowBytes;
	// Past the roll's fade and into the picture, or somewhere along the roll.
	credits.setNow(data[1] & 16 ? 1000 + (rows - 600) * 10 + 4200 + data[2] * 40 : 1000 + (uint32)data[2] * 97);
	credits.finished();
	if ((data[1] & 96) == 96)
		credits.draw(screen);
	return 0;
}
