#ifndef BRIMLOCK_RESOURCES_ANIMATION_RESOURCE_H
#define BRIMLOCK_RESOURCES_ANIMATION_RESOURCE_H

#include "common/array.h"

#include "resources/base_resource.h"

namespace Brimlock {

struct Point {
	int16 x = 0;
	int16 y = 0;
};

struct AnimationCommand {
	/** 0 draws an element, 1 draws a cel. */
	uint8 _cmd = 0;
	uint8 _arg1 = 0;
	uint8 _arg2 = 0;
	Common::Array<Point> _points;
};

struct AnimationElement {
	uint8 _flags = 0;
	Common::Array<AnimationCommand *> _commands;
};

/** A run-length encoded bitmap; its pixel data may be empty when the resource held none for it. */
struct AnimationCel {
	int16 _width = 0;
	int16 _height = 0;
	Common::Array<byte> _data;
	/** Per cent; 100 after loading, lowered by callers for one draw. */
	uint16 _scale = 100;
};

struct AnimationFrame {
	int16 _elementIndex = 0;
	uint16 _ticks = 0;
	int16 _xOffs = 0;
	int16 _yOffs = 0;
};

struct AnimationFrameList {
	Common::Array<AnimationFrame *> _frames;
};

/** Elements (lists of drawing commands), cels and timed frame lists of one sprite-like graphic. */
class AnimationResource : public BaseResource {
public:
	AnimationResource() = default;
	AnimationResource(const AnimationResource &) = delete;
	AnimationResource &operator=(const AnimationResource &) = delete;
	~AnimationResource() override;

	void load(Common::MemoryReadStream &stream) override;

	Common::Array<AnimationElement *> _elements;
	Common::Array<AnimationCel *> _cels;
	Common::Array<AnimationFrameList *> _frameLists;

private:
	void loadOffsets(Common::ByteCursor &cursor, Common::Array<uint32> &offsets);
	AnimationElement *loadAnimationElement(Common::ByteCursor &cursor);
	AnimationCommand *loadAnimationCommand(Common::ByteCursor &cursor);
	AnimationFrameList *loadAnimationFrameList(Common::ByteCursor &cursor);
	void loadCels(Common::ByteCursor &cursor, const Common::Array<uint32> &sections);
};

} // namespace Brimlock

#endif
