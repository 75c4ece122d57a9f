// Fuzzes animation-slot blobs: the input is a blob. Its frames are walked,
// decoded, stepped in every mode and mirrored; no offset may leave the blob.

#include "qorv2_fuzz.h"

using namespace Qorv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size > 0x100000)
		return 0;
	Common::Array<byte> blob(data, (uint32)size);
	AnimBlobView view(blob);
	const uint16 count = view.frameCount();
	AnimBlobView::FrameInfo info;
	for (uint k = 0; k < count && view.getFrameInfo((uint16)k, info); k++)
		Qorv2Fuzz::check(info.pixels >= blob.data() &&
		                 info.pixels + (uint32)info.width * info.height <= blob.data() + blob.size());
	Common::Array<AnimFrame> frames(BackgroundAnimationBlob::getAnimFrameCount(blob));
	decodeBlobFrames(blob, count, frames);
	for (uint16 mode : {0, 1, 2, 2, 2, 101, 102, 164, 165, 2})
		BackgroundAnimationBlob::advanceAnimFrame(blob, true, mode);
	BackgroundAnimationBlob::getCurrentPixelFrameNumber(blob);
	BackgroundAnimationBlob::mirrorAnimBlob(blob);
	Qorv2Fuzz::check(blob.size() == size);
	return 0;
}
