#ifndef VELMORA_DASHWICK_ACTOR_ACTOR_H
#define VELMORA_DASHWICK_ACTOR_ACTOR_H

#include "common/array.h"
#include "common/rect.h"
#include "common/types.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Graphics {
class ManagedSurface;
} // namespace Graphics

namespace Velmora {

/** The pieces of one hero model as read from the game's files. */
struct DashwickActorPieces {
	static const uint kBodyBanks = 8;
	static const uint kHeadBanks = 6;

	Common::Array<byte> bodyIndex;
	Common::Array<byte> palette;
	Common::Array<byte> headIndex;
	Common::Array<byte> bodyBanks[kBodyBanks];
	Common::Array<byte> headBanks[kHeadBanks];
};

/**
 * The hero as a picture source: one model's sprite banks, decoded a frame at
 * a time into canvases of palette indices, coverage and cast shadow.
 */
class DashwickActor {
public:
	enum Model { kModelCount = 8 };
	static const uint kFacings = 8;
	static const uint kBodyFrames = 19;
	static const uint kHeadFrames = 40;
	static const uint kActionAnimations = 216;
	static const uint kMaxActionFrames = 100;

	/** How the room wants the current frame drawn. */
	struct RenderParams {
		/** The hero's floor point in room coordinates. */
		Common::Point position;
		/** Room coordinates shown at screen column 0 and screen row 84. */
		Common::Point camera;
		int32 roomWidth = 0;
		float height = 455.0f;
		/** Per depth class: the hero is in front of its regions only when his y is greater. */
		int16 depthThresholds[10] = {0, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767};
		uint8 tint[3] = {100, 100, 100};
		bool antialias = true;
	};

	/** Draws the current frame scaled, tinted, hidden behind the room's foreground and blended. */
	void draw(Graphics::ManagedSurface &screen, const RenderParams &params, const Common::Array<byte> &mask,
	          const Common::Array<byte> &regionTable) const;
	/** The demo scene's form: height and light from the floor point of its 1376-pixel room. */
	void draw(Graphics::ManagedSurface &screen, Common::Point position, int cameraX, int viewTop,
	          const Common::Array<byte> &mask, const Common::Array<byte> &regionTable, bool warmLight,
	          bool antialias) const;
	/** The hero's height at floor point `p` of the demo scene. */
	static float perspectiveHeight(Common::Point p);

	/** Loads model 0..7 from "RESOURCE.000" or its own files. */
	bool load(int model);
	/** Loads `model` from pieces already read. */
	bool load(int model, DashwickActorPieces &pieces);
	/** The model of a chapter body 1..6, or its alternate look. */
	bool loadChapter(byte body, bool alternate);

	bool setFrame(uint facing, uint frame, int head);
	bool setActionFrame(uint frame);
	bool setIdleFrame(uint frame);
	/** Loads action animation `animation` from "RESOURCE.001". */
	bool loadAction(uint animation, uint frameCount);
	bool loadAction(Common::SeekableReadStream &file, uint animation, uint frameCount);
	bool loadIdle(byte facing, byte kind);
	bool loadIdle(Common::SeekableReadStream &file, byte facing, byte kind);

	int model() const { return _model; }
	int width() const { return _width; }
	int height() const { return _height; }
	Common::Point anchor() const { return Common::Point((int16)_anchorX, (int16)_anchorY); }
	const Common::Rect &frameRect() const { return _frameRect; }
	const Common::Array<byte> &colour() const { return _colour; }
	const Common::Array<byte> &coverage() const { return _coverage; }
	const Common::Array<byte> &shadow() const { return _shadow; }
	const uint16 *palette() const { return _palette; }
	uint actionFrames() const { return _action.frames; }
	uint idleFrames() const { return _idle.frames; }
	int idleId() const { return _idleId; }
	int shownFacing() const { return _shownFacing; }
	int shownFrame() const { return _shownFrame; }
	int shownHead() const { return _shownHead; }

private:
	/** A frame index with its run data: action and idle animations. */
	struct Animation {
		Common::Array<byte> index;
		Common::Array<byte> data;
		uint frames = 0;
	};

	bool fileModel() const { return _model == 1 || _model == 2; }
	/** The idle animation of a facing and kind for the loaded model; -1 when it has none. */
	int idleIdFor(byte facing, byte kind) const;
	bool decodeBody(const Common::Array<byte> &index, uint entry, uint entries, uint first,
	                const Common::Array<byte> &bank);
	bool decodeHead(uint bank, uint head);
	bool decodeRuns(const byte *entry, uint32 end, const Common::Array<byte> &bank, bool head);
	bool loadAnimation(Common::SeekableReadStream &file, uint animation, uint frameCount, Animation &out);
	bool animationFrame(const Animation &animation, uint frame);
	void forgetShown();
	void clearCanvases();

	int _width = 0;
	int _height = 0;
	int _anchorX = 0;
	int _anchorY = 0;
	DashwickActorPieces _pieces;
	Animation _action;
	Animation _idle;
	int _idleId = -1;
	Common::Array<byte> _colour;
	Common::Array<byte> _coverage;
	Common::Array<byte> _shadow;
	uint16 _palette[256] = {};
	Common::Rect _frameRect;
	/** The canvas area runs wrote since the last clear. */
	Common::Rect _dirty;
	int _model = -1;
	int _shownFacing = -1;
	int _shownFrame = -1;
	int _shownHead = -1;
};

} // namespace Velmora

#endif
