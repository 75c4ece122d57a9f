// Fuzzes the animation reader and the drawing of what it reads: every element
// is drawn plain and mirrored at several places, and every cel at full size
// and scaled down, clipped to the game view; the first elements are also made
// into cursor pictures.

#include "brimlock.h"
#include "gfx/screen.h"
#include "resources/animation_resource.h"

#include "brimlock_fuzz.h"

namespace {

// Cels drawn and decoded one by one: a few reach every path, and a large cel costs much.
const uint kMaxCels = 4;
/** Frames drawn at their offsets; every frame is still read. */
const uint kMaxFrames = 64;
/**
 * The work (pixels decoded) of all draws of one input: each draw is bounded by
 * the screen, and damaged data can make every one of them cost that much.
 */
const int64 kMaxTotalDrawWork = Brimlock::kMaxDrawWorkPerDraw;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	BrimlockFuzz::setUp();
	if (size > (1u << 20))
		return 0;
	Brimlock::AnimationResource anim;
	if (!BrimlockFuzz::loadResource(anim, data, size))
		return 0;
	Brimlock::Screen screen(nullptr);
	screen.setClipRect(0, 82, 639, 397);
	int64 work = 0;
	// Counts the last draw's work; false once the input has used up its share.
	const auto spent = [&]() {
		work += screen.lastDrawWork();
		return work > kMaxTotalDrawWork;
	};
	const int16 places[][2] = {{320, 240}, {-20, 90}, {630, 400}};
	bool done = false;
	for (uint e = 0; e < anim._elements.size() && e < 64 && !done; e++) {
		for (const auto &place : places) {
			screen.drawAnimationElement(&anim, (int16)e, place[0], place[1], 0);
			if ((done = spent()))
				break;
		}
		Brimlock::CursorImage cursor;
		if (e < 4 && Brimlock::makeCursorImage(anim, (int16)e, cursor) &&
		    (cursor.hotspotX >= cursor.surface.w || cursor.hotspotY >= cursor.surface.h))
			__builtin_trap();
	}
	for (uint c = 0; c < anim._cels.size() && c < kMaxCels; c++) {
		Brimlock::AnimationCel &cel = *anim._cels[c];
		for (uint16 scale : {100, 60, 7}) {
			if (done)
				break;
			cel._scale = scale;
			screen.drawAnimationCelSprite(cel, 600, 120, 0);
			done = spent();
			screen.drawAnimationCelSprite(cel, 5, 390, Brimlock::kDrawMirrorX);
			done = spent() || done;
		}
		cel._scale = 100;
		Graphics::Surface bitmap;
		Brimlock::decodeAnimationCel(cel, bitmap);
		bitmap.free();
	}
	uint framesDrawn = 0;
	for (const Brimlock::AnimationFrameList *list : anim._frameLists)
		for (const Brimlock::AnimationFrame *frame : list->_frames)
			if (!done && framesDrawn++ < kMaxFrames) {
				screen.drawAnimationElement(&anim, frame->_elementIndex, frame->_xOffs, frame->_yOffs, 0);
				done = spent();
			}
	return 0;
}
