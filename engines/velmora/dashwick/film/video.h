#ifndef VELMORA_DASHWICK_FILM_VIDEO_H
#define VELMORA_DASHWICK_FILM_VIDEO_H

#include "common/rect.h"
#include "common/types.h"

namespace Graphics {
class ManagedSurface;
} // namespace Graphics

namespace Velmora {

/**
 * A film of the game data with a cache of decoded frames. This build has
 * no film decoding: every film refuses to load, and the film player stops
 * with its message. The operations are virtual so that a player can be
 * given films of another kind.
 */
class DashwickVideo {
public:
	/** What preparing a frame gives. */
	enum Readiness { kFailed = 0, kNotYet = 1, kReady = 2 };

	virtual ~DashwickVideo() {}

	virtual bool load(const char *) { return false; }
	virtual void close() {}
	virtual bool loaded() const { return false; }
	virtual uint frameCount() const { return 0; }
	/** Makes `frame` current decoding at most `budget` frames. */
	virtual Readiness prepareFrame(uint, uint) { return kFailed; }
	/** As prepareFrame(), keeping the frames decoded on the way. */
	virtual Readiness prefetchFrame(uint, uint) { return kFailed; }
	/** The frame `ms` milliseconds into the film, at most the frame count. */
	virtual uint frameAtTime(uint32) const { return 0; }
	virtual void cacheFrames(uint, uint) {}
	virtual void draw(Graphics::ManagedSurface &, const Common::Rect &) const {}
	virtual bool isBink() const { return false; }
};

/** The talking heads of a film's callers; none load in this build. */
class DashwickFilmPortrait {
public:
	virtual ~DashwickFilmPortrait() {}

	virtual bool load(char, uint) { return false; }
	virtual DashwickVideo::Readiness prepare(uint, uint) { return DashwickVideo::kFailed; }
	virtual bool draw(Graphics::ManagedSurface &, const Common::Rect &, uint, uint) { return false; }
	virtual void close() {}
};

} // namespace Velmora

#endif
