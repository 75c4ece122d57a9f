#ifndef VELMORA_ROOMS_SCENE_CONFIG_H
#define VELMORA_ROOMS_SCENE_CONFIG_H

#include "common/str.h"
#include "common/types.h"

namespace Velmora {

/** Which chunks of a room archive must exist and which go into the resource arena. */
struct SceneResourceLayout {
	uint32 requiredChunkCount = 0;
	uint32 firstArenaChunk = 0;
	uint32 lastArenaChunk = 0; ///< inclusive
};

/** Viewport x offsets into the 1024-pixel room picture, each 0..384. */
struct SceneViewport {
	int16 initialX = 0;
	int16 minX = 0;
	int16 maxX = 0;
};

/** A pose of the player actor; facing 0 up, 1 up-right, 2 right, 3 down, 4 left, 5 up-left. */
struct SceneActorPose {
	int32 x = 0;
	int32 y = 0;
	uint8 facing = 0;
};

/** The configuration a room builds in its constructor and hands to PlayableScene. */
struct PlayableSceneConfig {
	uint16 sceneNumber;
	Common::String archiveName;
	SceneResourceLayout resourceLayout;
	uint32 stageIndex;
	Common::String debugName;
	SceneViewport viewport;
	SceneActorPose defaultActorPose;
	bool showsActiveActor;
	bool skipsPreviewBeforeEntry;
	uint8 inventoryOwnerIndex;
	uint8 chapterIndex;
	uint32 actorBankTableEntry;
	uint32 actorPaletteTableEntry;
	uint32 inventoryActionTableOffset;
	uint32 inventoryRowsOffsetIndex;
	uint32 speechCueDescriptorTableOffset;
	const uint8 *actorPathStepDeltaTable;
	uint32 actorPathStepDeltaTableSize;
	uint8 walkablePaletteMaxRegion;
	Common::String musicArchiveName;
	Common::String soundArchiveName;
	bool loadsInventoryActionTables;
	bool usesActorDepthTables;
	bool usesActorDepthTest;

	PlayableSceneConfig(uint16 scene, const SceneResourceLayout &layout, const SceneViewport &viewport,
	                    const SceneActorPose &pose);

	void setActorResources(uint32 bankEntry, uint32 paletteEntry);
	void setTextResources(uint32 rowsIndex, uint32 cueTableOffset);
};

/** The rooms of the second player character. */
bool isSecondCharacterScene(uint16 scene);

} // namespace Velmora

#endif
