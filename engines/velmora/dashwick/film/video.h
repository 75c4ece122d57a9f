#ifndef VELMORA_DASHWICK_FILM_VIDEO_H
#define VELMORA_DASHWICK_FILM_VIDEO_H

#include "common/array.h"
#include "common/rect.h"
#include "common/stream.h"
#include "common/types.h"
#include "graphics/managed_surface.h"

#include <memory>

namespace Graphics {
struct Surface;
} // namespace Graphics

namespace Video {
class VideoDecoder;
} // namespace Video

namespace Velmora {

class ChunkArchive;
class DashwickAnimation;

/** The bytes a scrambled film's header is restored over. */
static const uint32 kDashwickFilmHeader = 1024;

/**
 * Restores a scrambled film header from the indexed table file: the record
 * naming `film` gives the block whose second half must match `header`,
 * and its first half, unmasked, replaces it. False leaves `header` alone.
 */
bool restoreDashwickHeaderIndexed(Common::SeekableReadStream &table, const char *film, byte *header);
/** The same from the plain run of blocks: the first block whose second half matches. */
bool restoreDashwickHeaderBlocks(Common::SeekableReadStream &table, byte *header);
/** Restores `header` from whichever table file the game has. */
bool restoreDashwickHeader(const char *film, byte *header);

/**
 * A film of the game data (Bink or AVI, without sound) decoded to RGB565
 * one frame at a time: random access by frame number through a cache of
 * kept frames and through seeking, decoding under a frame budget, and
 * decoding ahead while the shown frame stays put.
 *
 * The operations are virtual so that a player can be given films of
 * another kind.
 */
class DashwickVideo {
public:
	/** What preparing a frame gives. */
	enum Readiness { kFailed = 0, kNotYet = 1, kReady = 2 };

	/** The most bytes of kept frames. */
	static const uint32 kCacheLimit = 67108864;

	DashwickVideo();
	virtual ~DashwickVideo();
	DashwickVideo(const DashwickVideo &) = delete;
	DashwickVideo &operator=(const DashwickVideo &) = delete;

	/** Reads the film file `name` whole, restoring a scrambled header; true with frame 0 decoded. */
	virtual bool load(const char *name);
	/** Opens a film already in memory (a Bink or AVI signature, no restoring). */
	bool open(Common::Array<byte> &&data);
	virtual void close();
	virtual bool loaded() const { return _decoder != nullptr; }
	virtual uint frameCount() const;
	virtual bool isBink() const;

	/** The frame `ms` milliseconds into the film; may be the frame count, callers clamp. */
	virtual uint frameAtTime(uint32 ms) const;
	/** Makes `frame` current, decoding forward or seeking back. */
	bool decodeToFrame(uint frame);
	/** The same, but an AVI film always seeks. */
	bool seekToFrame(uint frame);
	/** Makes `frame` current decoding at most `budget` frames. */
	virtual Readiness prepareFrame(uint frame, uint budget);
	/** As prepareFrame(), leaving the shown frame as it was. */
	virtual Readiness prefetchFrame(uint frame, uint budget);
	/** Keeps frames first..last as they are decoded, within the cache limit. */
	virtual void cacheFrames(uint first, uint last);
	/** Stretches the current frame into `rect`. */
	virtual void draw(Graphics::ManagedSurface &target, const Common::Rect &rect) const;

	/** The shown frame, or null. */
	const Graphics::Surface *currentFrame() const { return _current; }
	/** The number of the frame the decoder returned last (-1 before any). */
	int decoderFrame() const;
	bool isCached(uint frame) const;
	uint32 cacheSize() const { return _cacheSize; }

private:
	struct CachedFrame {
		bool wanted = false;
		Graphics::ManagedSurface surface;
	};

	/** The shared step: decodes on until the decoder stands at `frame`. */
	bool decodeForward(uint frame);
	/** A kept frame made current; false when `frame` has none. */
	bool useCached(uint frame);
	void forgetFrames();

	Common::Array<byte> _data;
	std::unique_ptr<Video::VideoDecoder> _decoder;
	Common::Array<CachedFrame> _cache;
	uint32 _cacheSize = 0;
	const Graphics::Surface *_current = nullptr;
	const Graphics::Surface *_lastDecoded = nullptr;
	Graphics::ManagedSurface _held;
};

/**
 * The talking heads of a film sequence: loops of speakers' faces cut from
 * fixed rectangles of a portrait film, or, without the film, a still
 * picture with an animation of mouths from a still archive.
 */
class DashwickFilmPortrait {
public:
	DashwickFilmPortrait();
	virtual ~DashwickFilmPortrait();
	DashwickFilmPortrait(const DashwickFilmPortrait &) = delete;
	DashwickFilmPortrait &operator=(const DashwickFilmPortrait &) = delete;

	/** Opens film `letter`/`number`, or its still archive; keeps everything when it is open already. */
	virtual bool load(char letter, uint number);
	/** Makes portrait `n` drawable, cutting at most `budget` film frames. */
	virtual DashwickVideo::Readiness prepare(uint n, uint budget);
	/** Draws frame `frame` of portrait `n` into `rect`; false when it cannot. */
	virtual bool draw(Graphics::ManagedSurface &target, const Common::Rect &rect, uint n, uint frame);
	virtual void close();

	uint portraitCount() const { return _portraits.size(); }
	uint firstFrame(uint n) const { return n < _portraits.size() ? _portraits[n].first : 0; }
	uint loopFrames(uint n) const { return n < _portraits.size() ? _portraits[n].frames.size() : 0; }
	uint extractedTo() const { return _extractedTo; }
	bool stillMode() const;

private:
	struct Portrait {
		uint32 first = 0;
		Common::Rect rect;
		Common::Array<Graphics::ManagedSurface> frames;
	};

	DashwickVideo::Readiness prepareFilm(uint n, uint budget);
	DashwickVideo::Readiness prepareStill(uint n);

	DashwickVideo _video;
	std::unique_ptr<ChunkArchive> _archive;
	std::unique_ptr<DashwickAnimation> _mouths;
	Graphics::ManagedSurface _still;
	Graphics::ManagedSurface _composite;
	Common::Array<Portrait> _portraits;
	bool _loaded = false;
	uint32 _currentStill = 0xFFFFFFFF;
	uint32 _extractedTo = 0;
	char _letter = 0;
	uint32 _number = 0;
};

} // namespace Velmora

#endif
