#ifndef VELMORA_DASHWICK_PROPS_SHARED_PROPS_H
#define VELMORA_DASHWICK_PROPS_SHARED_PROPS_H

#include "common/array.h"
#include "common/types.h"

#include "dashwick/graphics/animation.h"

namespace Common {
class RandomSource;
} // namespace Common

namespace Graphics {
class ManagedSurface;
} // namespace Graphics

namespace Velmora {

class ChunkArchive;
class DashwickAudio;

namespace Dashwick {

/** Vivev of the later chapters: idles, works and talks on his own clock. */
class VivevAnimation {
public:
	enum State : uint8 { kFirstWork = 1, kSecondWork = 2, kIdleLoop = 3 };
	/** The index showing the pause picture between idle loops. */
	static constexpr uint16 kPauseIndex = 129;

	void update(uint32 now, Common::RandomSource &random, DashwickAudio &audio, bool working);
	uint frame(bool speaking, byte speechFrame) const;
	void startIdle();
	/** Counts the next step from `now`, so a pause neither jumps nor replays positions. */
	void setClock(uint32 now) { _time = now; }

	uint8 variant = 0;
	uint8 area = 0;
	bool talking = false;

	uint16 index() const { return _index; }
	uint8 state() const { return _state; }

private:
	uint16 _index = 130;
	uint8 _state = kIdleLoop;
	uint32 _time = 0;
	uint32 _period = 80;
};

/** The swinging saloon doors with the background patches under them. */
class SaloonDoors {
public:
	static constexpr uint8 kOpen = 7;
	static constexpr uint kFrames = 71;

	bool load(ChunkArchive &archive);
	void resume(uint32 now, bool open);
	void update(uint32 now, bool passing, DashwickAudio &audio, uint16 cue);
	void draw(Graphics::ManagedSurface &surface, bool second) const;

	uint8 frame() const { return _frame; }

private:
	DashwickAnimation _animation;
	Common::Array<byte> _patches[2];
	uint8 _frame = 0;
	uint32 _time = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
