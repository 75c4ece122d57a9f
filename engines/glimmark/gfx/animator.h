#ifndef GLIMMARK_ANIMATOR_H
#define GLIMMARK_ANIMATOR_H

#include "common/types.h"

namespace Glimmark {

class Palette;
class ResourcePointer;
class SoundEngine;

/**
 * The 64 animation objects and the console picture they are drawn into.
 * Game logic addresses objects by number and reads and writes their
 * numbered parameters.
 */
class Animator {
public:
	/** 256 × 64 pixels of 4 bits in the console's tile layout. */
	static const uint32 kTextBufferSize = 0x2000;
	static const int kObjects = 64;

	virtual ~Animator() = default;
	/** Queues a draw-command list; false (nothing queued) when every slot is busy. */
	virtual bool enqueueDrawCommands(ResourcePointer &list) = 0;
	virtual void clearDrawCommands() = 0;
	virtual void initAnimations(ResourcePointer &data, uint16 length, bool flag) = 0;
	virtual void linkAnimations(ResourcePointer &data, uint16 length) = 0;
	virtual void clearAnimations(int keepProtected) = 0;
	virtual uint8 *getTextRenderBuffer() = 0;
	/** The text buffer's tile rows `first` to `first + count - 1` changed. */
	virtual void renderTextBuffer(uint16 first, uint8 count) = 0;
	virtual void updateAnimations() = 0;
	virtual void setAnimParameter(uint8 obj, int param, int32 value) = 0;
	virtual void setAnimGroupParameter(uint8 obj, int param, int32 value) = 0;
	virtual int32 getAnimParameter(uint8 obj, int param) const = 0;
	virtual uint8 getAnimScriptByte(uint8 obj, uint16 offset) const = 0;
	virtual void animCopySpec(uint8 src, uint8 dst) = 0;
};

} // namespace Glimmark

#endif
