#ifndef VELMORA_SPEECH_OVERLAY_H
#define VELMORA_SPEECH_OVERLAY_H

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"

namespace Graphics {
struct Surface;
} // namespace Graphics

namespace Velmora {

class VelmoraFont;

/** A subtitle block: centred lines hovering above a speaker. */
struct SpeechOverlay {
	bool visible = false;
	/** Palette index of the text. */
	uint8 colour = 0;
	/** Centre of the block in room coordinates (screen x + viewport x). */
	uint16 centreX = 0;
	/** Screen y of the first line's top. */
	uint16 top = 0;
	Common::Array<Common::String> lines;
};

enum SpeechOverlayWrapStyle {
	/** Line length follows the speaker's distance from the nearer screen edge (rooms). */
	kSpeechOverlayWrapEdgeScaled = 0,
	/** 36 or 50 characters per line (presentation scenes). */
	kSpeechOverlayWrapFixedWidth = 1,

	// Shorter names some callers use for the same two styles.
	kSpeechWrapEdgeScaled = kSpeechOverlayWrapEdgeScaled,
	kSpeechWrapFixed = kSpeechOverlayWrapFixedWidth
};

/** Distance between the tops of two subtitle lines. */
const int kSpeechOverlayLineHeight = 20;
/** Lines kept of one subtitle; later text is dropped. */
const uint kSpeechOverlayMaxLines = 10;

/**
 * Breaks `text` into lines by a character budget that depends on the
 * speaker's screen x (0..639) and `style`; each line is shorter than the one
 * above. `lines` is cleared first.
 */
void wrapSpeechOverlayText(const Common::String &text, int screenX, Common::Array<Common::String> &lines,
                           SpeechOverlayWrapStyle style);

/**
 * Sets the overlay's centre x and top from its lines so that the block sits
 * above (anchorX, anchorY) and stays on the 640 x 480 screen. anchorX is in
 * room coordinates, anchorY on the screen.
 */
void layoutSpeechOverlay(SpeechOverlay &overlay, const VelmoraFont *font, int anchorX, int anchorY, int viewportX);

/** Draws a visible overlay's lines, each centred on its own, onto `surface`. Sets the font's shadow colour to 0. */
void drawSpeechOverlayText(const SpeechOverlay &overlay, VelmoraFont *font, Graphics::Surface &surface, int viewportX,
                           int yOffset);

} // namespace Velmora

#endif
