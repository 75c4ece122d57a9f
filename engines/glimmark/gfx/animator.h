#ifndef GLIMMARK_ANIMATOR_H
#define GLIMMARK_ANIMATOR_H

#include "common/types.h"

namespace Glimmark {

/** The animator as the text renderer sees it: the text buffer and its upload. */
class Animator {
public:
	/** 256 × 64 pixels of 4 bits in the console's tile layout. */
	static const uint32 kTextBufferSize = 0x2000;

	virtual ~Animator() = default;
	virtual uint8 *getTextRenderBuffer() = 0;
	/** The text buffer's tile rows `first` to `first + count - 1` changed. */
	virtual void renderTextBuffer(uint16 first, uint8 count) = 0;
};

} // namespace Glimmark

#endif
