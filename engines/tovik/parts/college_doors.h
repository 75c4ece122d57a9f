#ifndef TOVIK_PARTS_COLLEGE_DOORS_H
#define TOVIK_PARTS_COLLEGE_DOORS_H

// The doors of the college corridor rooms: their pictures, the frames of
// their open and close sequences and the walk through them.

#include "common/types.h"

namespace Tovik {

enum CollegeDoorId {
	kDoor23,
	kDoor23Floppy,
	kDoor24,
	kDoor24Floppy,
	kDoor25,
	kDoor25Floppy,
	kDoor26,
	kDoor26Floppy,
	kLocker27,
	kLocker27Floppy,
	kDoor21,
	kDoor21Floppy,
	kCollegeDoorCount
};

/** One step of a door sequence: a frame (its block), a wait or a sound; kind 0 ends it. */
struct DoorStep {
	enum Kind : uint8 { kEnd, kFrame, kWait, kSound } kind;
	int16 value;
};

struct CollegeDoor {
	uint8 state;    // the object state: 0 closed, 1 open
	int16 verbByte; // the door's default verb in the room's action data
	int16 picX, picY, picW, picH;
	int32 closedBlock, openBlock;
	int16 frameX, frameY, frameW, frameH;
	DoorStep open[10], close[10];
	// The walk through the open door: the door pixel and its area kind, the start and the code.
	int16 doorX, doorY;
	uint8 kind;
	int16 fromX, fromY;
	bool routed;
	int16 code;
};

const CollegeDoor &collegeDoor(CollegeDoorId id);

} // namespace Tovik

#endif
