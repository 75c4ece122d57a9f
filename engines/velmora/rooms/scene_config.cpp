/*
 * Builds the per-room settings a room hands to PlayableScene. Most fields are derived from the
 * room number alone: the archive names, stage, chapter, inventory owner, action-table offset and
 * path step table. The rest start at fixed defaults, which a room can change with the two setters
 * after construction.
 */
#include "rooms/scene_config.h"

#include "rooms/actor_path.h"

namespace Velmora {

namespace {

// Inventory action table offset used only by rooms of the second character; every other room gets
// 0.
const uint32 kSecondCharacterActionTableOffset = 60500;

} // namespace

// The range is inclusive on both ends, so 7000 and 7999 qualify and 6999 and 8000 do not.
bool isSecondCharacterScene(uint16 scene) {
	return scene >= 7000 && scene <= 7999;
}

// Example for scene 7123: archive "RESOURCE.G12" (64 + 7 gives 'G', 123 / 10 gives 12), stageIndex
// 712, music "RESOURCE.M07", sound "RESOURCE.S07", inventory owner 1 and chapter 0xFF. For scene
// 2045: archive "RESOURCE.B04", chapter 2 and owner 0. Because scene % 1000 / 10 stays in 0..99,
// the archive suffix always has two digits.
PlayableSceneConfig::PlayableSceneConfig(uint16 scene, const SceneResourceLayout &layout,
                                         const SceneViewport &sceneViewport, const SceneActorPose &pose)
    : sceneNumber(scene),
      archiveName(Common::String::format("RESOURCE.%c%02u", (char)(64 + scene / 1000), (uint)(scene % 1000) / 10)),
      resourceLayout(layout), stageIndex(scene / 10), debugName(Common::String::format("Scene %u", scene)),
      viewport(sceneViewport), defaultActorPose(pose), showsActiveActor(true), skipsPreviewBeforeEntry(false),
      inventoryOwnerIndex(isSecondCharacterScene(scene) ? 1 : 0),
      chapterIndex(isSecondCharacterScene(scene) ? 0xFF : (uint8)(scene / 1000)), actorBankTableEntry(208),
      actorPaletteTableEntry(264),
      inventoryActionTableOffset(isSecondCharacterScene(scene) ? kSecondCharacterActionTableOffset : 0),
      inventoryRowsOffsetIndex(50), speechCueDescriptorTableOffset(24408),
      actorPathStepDeltaTable(isSecondCharacterScene(scene) ? kActorPathStepDeltaTableSet00
                                                            : kActorPathStepDeltaTableSetB4),
      actorPathStepDeltaTableSize(kActorPathStepDeltaTableSize), walkablePaletteMaxRegion(3),
      musicArchiveName(Common::String::format("RESOURCE.M%02u", (uint)scene / 1000)),
      soundArchiveName(Common::String::format("RESOURCE.S%02u", (uint)scene / 1000)),
      loadsInventoryActionTables(true), usesActorDepthTables(true), usesActorDepthTest(false) {}

// Replaces the constructor's defaults of 208 and 264.
void PlayableSceneConfig::setActorResources(uint32 bankEntry, uint32 paletteEntry) {
	actorBankTableEntry = bankEntry;
	actorPaletteTableEntry = paletteEntry;
}

// Replaces the constructor's defaults of 50 and 24408.
void PlayableSceneConfig::setTextResources(uint32 rowsIndex, uint32 cueTableOffset) {
	inventoryRowsOffsetIndex = rowsIndex;
	speechCueDescriptorTableOffset = cueTableOffset;
}

} // namespace Velmora
