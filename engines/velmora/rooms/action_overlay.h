#ifndef VELMORA_ROOMS_ACTION_OVERLAY_H
#define VELMORA_ROOMS_ACTION_OVERLAY_H

#include "common/array.h"
#include "common/types.h"

#include "rooms/scene_layers.h"

namespace Velmora {

/** A strip-sprite animation a room plays over the room, or in place of the player actor. */
struct ActionOverlaySpec {
	Common::Array<AnimationFrameEvent> frameEvents; ///< fired at their step
	uint32 arenaChunk = 0;
	uint32 stripFrameCount = 0;          ///< the strip's frame count; the image count without a table
	const uint8 *frameTable = nullptr;   ///< step image table, or null
	uint32 frameTableLength = 0;         ///< the image count when the table is given
	uint32 frameMillis = 0;              ///< wait after each step; 0: no waits and no drawing
	int32 repeatedFrame = -1;            ///< shown for two steps; -1 for none
	bool startsWithLastFrame = false;    ///< the last image first, then the images from the first
	bool endsOnFirstFrame = false;       ///< one more step showing image 0
	bool playsReversed = false;
	bool hasStratum = false;
	SceneAnimationStratum stratum = kSceneStratumInFrontOfActor;
	bool drawsThroughBackgroundRestore = false;
	uint32 startFrame = 0;
	uint32 endFrame = 0;                 ///< step limit, 0 for all
	bool allowSkip = true;
	bool skipsFinalRedraw = true;        ///< false: the last step is drawn and presented instead of waited

	ActionOverlaySpec() {}
	ActionOverlaySpec(uint32 chunk, uint32 strip, const uint8 *table, uint32 tableLength, uint32 ms)
	    : arenaChunk(chunk), stripFrameCount(strip), frameTable(table), frameTableLength(tableLength),
	      frameMillis(ms) {}

	/** How many images the overlay runs through. */
	uint32 imageCount() const { return frameTable ? frameTableLength : stripFrameCount; }
	/** How many steps it plays, the step limit applied. */
	uint32 stepCount() const;
	/** The image index (into the frame table, or the strip) step `step` shows. */
	uint32 imageOfStep(uint32 step) const;
};

/** The action overlay of a room: active only while a room plays one. */
struct ActionOverlayPlayer {
	bool active = false;
	SceneAnimationStratum stratum = kSceneStratumInFrontOfActor;
	bool replacesActor = false;          ///< the player actor is not drawn while set
	bool drawsThroughBackgroundRestore = false;
	ResourceSpriteLayer layer;

	/** Takes the sprite and starts at frame 0; returns what replacesActor was before. */
	bool begin(uint32 arenaChunk, uint32 spriteParameter, const uint8 *frameTable, uint32 frameTableLength,
	           SceneAnimationStratum newStratum, bool newReplacesActor, bool restoresBackground);
	void setFrame(uint32 frame) { layer.setFrame((uint8)frame); }
	/** Inactive again; replacesActor takes the value begin() returned. */
	void finish(bool previousReplacesActor);
	void reset() { *this = ActionOverlayPlayer(); }
};

} // namespace Velmora

#endif
