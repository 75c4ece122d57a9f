#ifndef QORV2_RESOURCES_ANIM_BLOB_H
#define QORV2_RESOURCES_ANIM_BLOB_H

// Animation-slot blobs: the byte layout of every animation (six little-endian
// header words, S command bytes, a frame count and the frame records), a
// read-only view over one, and the stepping that runs its command sequence.

#include "common/array.h"
#include "common/types.h"

#include "resources/picture.h"

namespace Qorv2 {

/** Walks the frame records of one blob without changing it. */
class AnimBlobView {
public:
	struct FrameInfo {
		uint16 anchorX = 0;
		uint16 anchorY = 0;
		uint16 thirdWord = 0;
		uint16 width = 0;
		uint16 height = 0;
		const byte *pixels = nullptr; ///< inside the blob; valid while it is unchanged
	};

	explicit AnimBlobView(const Common::Array<byte> &blob) : _blob(blob) {}

	/** The frame count F; 0 for a blob too short to hold it (or its header). */
	uint16 frameCount() const;
	/** Frame record `index` (0-based); false when a record on the way is invalid. */
	bool getFrameInfo(uint16 index, FrameInfo &info) const;
	/** The byte offset of the first frame record, 14 + S (0 for a blob without a header). */
	uint32 firstFrameOffset() const;

private:
	const Common::Array<byte> &_blob;
};

/** A scene's background animation, decoded for drawing. */
struct BackgroundAnimation {
	int16 x = 0;
	int16 y = 0;
	Common::Array<AnimFrame> frames; ///< one entry per step, S + 1
	uint32 playbackWord = 0;
};

/** A scene's background animation as a steppable blob. */
struct BackgroundAnimationBlob {
	static constexpr uint kAlternatives = 8;

	uint16 x = 0;
	uint16 y = 0;
	Common::Array<byte> blob;
	Common::Array<byte> alternatives[kAlternatives];
	uint16 selection = 0; ///< 0: `blob`, 1-8: alternative 1-8

	/** The blob that is shown. */
	const Common::Array<byte> &shownBlob() const;

	/**
	 * Runs the frame sequence: mode 1 restarts, 2 advances, 101-164 jump to
	 * step mode - 100, any other mode shows the current frame again. Returns
	 * the byte offset of the frame record to show, or 0 for a blob without a
	 * header. With `writeBack` the new state is stored in the blob.
	 */
	static uint advanceAnimFrame(Common::Array<byte> &blob, bool writeBack, uint16 mode);
	/** The 1-based frame number the current position shows. */
	static uint16 getCurrentPixelFrameNumber(const Common::Array<byte> &blob);
	/** The step count, S + 1; 0 for a blob of 10 bytes or fewer. */
	static uint16 getAnimFrameCount(const Common::Array<byte> &blob);
	/** Mirrors every frame's pixel rows left-right in place. */
	static void mirrorAnimBlob(Common::Array<byte> &blob);
};

/**
 * Decodes up to `limit` frames of `blob` into `frames` entries 0, 1, ...,
 * stopping at the first invalid record (anchors stay 0).
 */
void decodeBlobFrames(const Common::Array<byte> &blob, uint limit, Common::Array<AnimFrame> &frames);

} // namespace Qorv2

#endif
