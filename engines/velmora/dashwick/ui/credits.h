#ifndef VELMORA_DASHWICK_UI_CREDITS_H
#define VELMORA_DASHWICK_UI_CREDITS_H

#include "common/array.h"
#include "common/types.h"
#include "graphics/managed_surface.h"

namespace Velmora {

/**
 * The scrolling credits roll, 400 pixels wide, then the closing picture when
 * there is one. The owner keeps the clock: it sets the start and the current
 * time, draws and asks whether the roll has finished.
 *
 * The roll scrolls one row per 10 ms until its last 600 rows show, holds
 * 4 s and fades out in 0.5 s; the picture fades in, holds until a minute
 * after the roll's hold ended and fades out.
 */
class DashwickCredits {
public:
	static constexpr int kRollWidth = 400;
	static constexpr int kRollX = 312;

	/** Global chunk 152 as the roll, chunk 160 as the picture; true at once when loaded before. */
	bool load();
	/**
	 * Takes the roll's pixels (rows of 400 RGB565 pixels, 480,000 bytes to
	 * 16,000,000, whole rows) and the optional 1024 x 600 picture; false on
	 * a roll of another size.
	 */
	bool loadFrom(const Common::Array<byte> &roll, const Common::Array<byte> &picture);

	void setStart(uint32 start) { _start = start; }
	void setNow(uint32 now) { _now = now; }
	bool finished() const;
	void draw(Graphics::ManagedSurface &screen) const;

	bool loaded() const { return !_roll.empty(); }

private:
	/** How long the roll scrolls: 10 ms per row beyond the first 600. */
	uint32 scrollTime() const;
	void drawRoll(Graphics::ManagedSurface &screen, uint32 t) const;

	Common::Array<uint16> _roll;
	int _rollHeight = 0;
	Graphics::ManagedSurface _background;
	uint32 _start = 0;
	uint32 _now = 0;
};

} // namespace Velmora

#endif
