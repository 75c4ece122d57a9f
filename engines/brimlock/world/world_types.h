#ifndef BRIMLOCK_WORLD_WORLD_TYPES_H
#define BRIMLOCK_WORLD_WORLD_TYPES_H

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"

#include "scene/path_system.h"

namespace Brimlock {

class AnimationResource;
struct AnimationFrameList;

const int kActorCount = 20;
const int kPathWalkerCount = 10;
const int kAltActorAnimationCount = 5;
const int kActorFrameSoundCount = 30;
const int kBackgroundObjectCount = 20;
const int kTextDisplayColorCount = 6;
const int kZoneActionCount = 70;

/** Frame lists 0-7 show an actor standing in the eight directions, 8-15 walking. */
const int16 kWalkFrameListBase = 8;

/** The drawn part of an actor: where it stands, how large, and which frame it shows. */
struct ActorSprite {
	uint8 used = 0;
	int16 actorIndex = 0;
	int16 x = 0, y = 0;
	int16 stepX = 0, stepY = 0;
	int16 overshootX = 0, overshootY = 0;
	int16 frameOffsetX = 0, frameOffsetY = 0;
	int16 scale = 100;
	int16 frameBoundsX1 = 0, frameBoundsY1 = 0, frameBoundsX2 = 0, frameBoundsY2 = 0;
	int16 boundsX1 = 0, boundsY1 = 0, boundsX2 = 0, boundsY2 = 0;
	uint8 walkFrameShown = 0;
	AnimationResource *animation = nullptr;
	int16 elementIndex = 0;
	int16 shownFrameIndex = -1;
	int16 frameIndex = 0;
	int16 frameCount = 0;
	int16 frameTicks = 0;
	int16 frameListIndex = 0;
	int16 frameListCount = 0;
	AnimationFrameList *frameList = nullptr;
};

/** The game side of a scene figure: its animation, what it does and where it walks. */
struct Actor {
	int16 resourceCacheSlot = -1;
	int16 altAnimationIndex = -1;
	int16 status = 0;
	int16 pathWalkerIndex = -1;
	int16 pathPointIndex = 0;
	PathPoint *currentPathPoint = nullptr;
	int16 pathLength = 0;
	PathPoint *pathPoints = nullptr;
	int16 pathNodeIndex = -1;
	int16 pathEdgeIndex = -1;
	int16 pathPolygonIndex = -1;
	int16 randomFrameListMin = 0, randomFrameListMax = 0;
	int16 randomDelayMin = 0, randomDelayMax = 0;
	int32 randomDelayTicks = 0;
	uint8 randomAnimationPlaying = 0;
	Common::String backupPakName;
	int16 backupPakSlot = -1;
	int16 backupFrameListIndex = 0;
	int16 walkTargetX = 0, walkTargetY = 0;
	int16 addedX = 0, addedY = 0;
	int16 fontIndex = 0;
	int16 inkColor = 0, outlineColor = 0;
	ActorSprite *sprite = nullptr;
	int16 baseX = 0, baseY = 0;
};

/** What an actor does when it is not walking. */
enum ActorStatus { kActorIdle = 0, kActorPlayOnce = 1, kActorLoop = 2, kActorRandom = 3 };

struct PathWalker {
	uint8 used = 0;
	PathPoint points[kPathPointCount];
};

struct AltActorAnimation {
	int16 resourceCacheSlot = -1;
	uint8 flag = 0;
};

struct ActorFrameSound {
	int16 actorIndex = -1;
	int16 soundIndex = -1;
	int16 frameListIndex = -1;
	int16 frameIndex = 0;
	int16 volume = 100;
	uint8 played = 0;
};

/** A piece of the scene's background animation drawn in y order with the actors. */
struct BackgroundObject {
	uint8 used = 0;
	int16 x = 0, y = 0;
	uint8 kind = 0;
	int16 elementIndex = 0;
	AnimationResource *animation = nullptr;
};

const int kDialogCount = 3;
const int kVisibleKeywordCount = 50;

struct DialogKeyword {
	Common::String text;
	bool enabled = false;
};

/** A keyword dialog: one keyword per text item of its text resource. */
struct Dialog {
	uint8 used = 0;
	Common::String pakName;
	int16 pakSlot = -1;
	Common::Array<DialogKeyword> keywords;
};

const int kScreenTextCount = 3;

/** A text item shown page by page: over the scene, above an actor or in a centred panel. */
struct ScreenText {
	uint8 used = 0;
	bool noSpeech = false;
	Common::String identifier;
	int16 x = 0, y = 0;
	bool centered = false;
	int16 textCacheSlot = -1;
	int16 actorIndex = -1;
	uint32 timer = 0;
	int16 speechSample = -1;
	int16 pageCount = 0;
	int16 currentPage = 0;
	bool inventoryText = false;
	int16 textItemIndex = -1;
	int16 fontIndex = 0;
	int16 inkColor = 0, outlineColor = 0;
	int16 left = 0, top = 0;
	int16 lineCount = 0;
	int16 maxWidth = 0;
	int16 textHeight = 0;
	int16 lineHeight = 0;
};

struct TextDisplayColor {
	uint8 outlineColor = 0;
	uint8 inkColor = 0;
};

const int kZoneCount = 50;

/** A clickable area of the scene: a rectangle, or the bounds of an actor. */
struct Zone {
	uint8 used = 0;
	int16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
	/** 1 follows an actor, 2 shows a scene item, -1 a plain rectangle. */
	int8 kind = -1;
	int16 actorIndex = -1;
	int16 mouseCursor = -1;
	uint8 hasText = 0;
	int16 textCacheSlot = -1;
	uint32 textItemIndex = 0;
	Common::String identifier;
};

const int kPaletteTaskCount = 5;

struct PaletteTask {
	bool active = false;
	int16 type = -1;
	int16 value1 = 0, value2 = 0, value3 = 0;
	int16 counter = 0;
};

/** A zone action: in the table, queued for the main actor, or put aside. */
struct ZoneAction {
	int16 state = 0;
	int16 sourceActionIndex = -1;
	int16 zoneIndex = -1;
	int16 type = 0;
	int16 itemIndex = -1;
	int16 nodeIndex = -1;
	int16 scriptIndex = -1;
	int16 scriptProgram = 0;
	int16 fallbackScriptIndex = 0;
	int16 moduleIndex = -1, sceneIndex = -1;
};

const int kInventoryItemCount = 50;
const int kInventoryCombinationCount = 10;
const int kSceneItemCount = 10;

/** An item the player can carry: its pictures, its name and the combination it belongs to. */
struct InventoryItem {
	/** The cache slot of the item's animation; -1 marks a free record. */
	int16 cacheSlot = -1;
	/** The bar picture; + 1 is the cursor picture, + 2 the picture lying in a scene. */
	int16 frameList = -1;
	/** 1 while carried, 255 once taken out again, 0 never carried. */
	uint8 inInventory = 0;
	Common::String name;
	int16 combination = -1;
};

/** Two items that can be used on each other, and the module script that does it. */
struct InventoryItemCombination {
	bool used = false;
	int16 item1 = -1, item2 = -1;
	int16 script = -1;
};

/** An inventory item lying in the scene, shown by an actor. */
struct SceneItem {
	int16 actorIndex = -1;
	int16 inventoryItem = -1;
};

} // namespace Brimlock

#endif
