#ifndef TOVIK_SAVEGAME_H
#define TOVIK_SAVEGAME_H

#include "common/error.h"
#include "common/serializer.h"

#include "game_types.h"

namespace Common {
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Tovik {

/** A saved game's payload: 2,904 bytes, little-endian, no magic or version. */
constexpr uint32 kSavePayloadSize = 2904;

/** Everything a saved game holds, in the engine's own types. */
struct SaveData {
	WalkData walkData[kWalkDataCount];
	uint8 walkDataCurrentIndex;
	uint8 walkDataLastIndex;
	uint8 walkFrame;
	uint8 walkFacing;
	ActionState action;
	int16 currentPart;
	uint8 mazeNode;
	bool part7Flag;
	int16 mouseX, mouseY;
	GameStateData gameState;
	uint8 objectStates[112];
	InventoryInfo inventory;
};

/** Serialises the payload in either direction, field by field. */
void syncSaveData(Common::Serializer &s, SaveData &data);

/**
 * Reads a payload: false (and `data` unusable) when the stream holds fewer
 * than 2,904 bytes or a value the engine cannot use (a walk index past the
 * walk data, a verb, part code or inventory entry out of range).
 */
bool readSaveData(Common::SeekableReadStream &in, SaveData &data);
bool writeSaveData(Common::WriteStream &out, SaveData &data);

/** Whether a loaded payload is one the engine can run. */
bool isValidSaveData(const SaveData &data);

} // namespace Tovik

#endif
