// The maze: 105 rooms on a grid of 5 rows of 21 columns and two rooms at its
// ends, all shown with 17 pictures chosen by their exits. The saved node
// number is the hero's place; each exit moves it and sets the part code of
// the picture with the side entered from.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Values index MazeNode::exits; partMazeMove turns a direction into the opposite side with (d + 2)
// % 4, so east (1) becomes west (3).
enum Direction { kNorth = 0, kEast = 1, kSouth = 2, kWest = 3 };

// Grid nodes are numbered 1 to 105 row by row, so the node above n is n - 21 and the node below is
// n + 21.
constexpr int kGridColumns = 21;
constexpr int kGridNodes = 105;
// Nodes 106 and 107 lie off the grid and are reached only through the two exits set by hand in the
// MazeNodes constructor.
constexpr int kLastNode = 107;

/** Exits of nodes 1-105, row by row. */
const char *const kNodeExits[kGridNodes] = {
    "ES",  "EW",  "EW",  "SW",  "S",   "ES",   "SW",  "E",   "SW",  "E",   "SW",  "ES",  "ESW", "EW",  "ESW",
    "EW",  "SW",  "S",   "ES",  "ESW", "SW",   "NES", "EW",  "W",   "NES", "NSW", "NES", "NESW", "EW", "NSW",
    "E",   "NEW", "NSW", "NES", "SW",  "NS",   "ES",  "NESW", "NSW", "NS",  "NS",  "NS",  "NE",  "EW",  "SW",
    "NS",  "NS",  "NS",  "NS",  "E",   "NSW",  "ES",  "W",   "NS",  "N",   "N",   "N",   "NES", "NSW", "NS",
    "NS",  "NS",  "NS",  "ES",  "EW",  "NSW",  "NES", "NSW", "NS",  "NES", "EW",  "NW",  "NES", "W",   "NES",
    "ESW", "SW",  "S",   "NS",  "NES", "NW",   "NS",  "NS",  "NS",  "NEW", "EW",  "NW",  "NE",  "NEW", "NW",
    "NE",  "EW",  "EW",  "NEW", "EW",  "NW",   "NE",  "NW",  "NE",  "NW",  "NE",  "EW",  "NW",  "N",   "NS",
};

/** One node: the neighbours through the north, east, south and west exits (0 = none) and the room type. */
struct MazeNode {
	// Neighbour per Direction, 0 where there is no exit; every node number up to 107 fits in a
	// byte.
	uint8 exits[4];
	// Picture type: 1 to 15 from the exit set on the grid, 16 and 17 for the two end nodes;
	// partMazeMove turns it into a part code.
	uint8 type;
};

/** The 108 nodes; node 0 is empty and never reached. */
struct MazeNodes {
	// Zero-initialised, so absent exits read 0 and node 0 has no exits and type 0.
	MazeNode nodes[kLastNode + 1] = {};

	// Builds the graph from kNodeExits: each letter sets a bit, the mask picks the type, and each
	// set exit gets an arithmetic neighbour. Example: node 25 with "NES" gives mask 7, type 11,
	// and neighbours 4, 26 and 46. Any letter other than N, E or S counts as W.
	MazeNodes() {
		// Room type by the set of exits (N 1, E 2, S 4, W 8).
		static const uint8 kTypeOfExits[16] = {0, 1, 2, 5, 3, 6, 8, 11, 4, 7, 9, 14, 10, 13, 12, 15};
		for (int node = 1; node <= kGridNodes; node++) {
			int mask = 0;
			for (const char *c = kNodeExits[node - 1]; *c; c++)
				mask |= *c == 'N' ? 1 : *c == 'E' ? 2 : *c == 'S' ? 4 : 8;
			MazeNode &n = nodes[node];
			n.type = kTypeOfExits[mask];
			if (mask & 1)
				n.exits[kNorth] = (uint8)(node - kGridColumns);
			if (mask & 2)
				n.exits[kEast] = (uint8)(node + 1);
			if (mask & 4)
				n.exits[kSouth] = (uint8)(node + kGridColumns);
			if (mask & 8)
				n.exits[kWest] = (uint8)(node - 1);
		}
		// Node 85 opens the last row, so its west exit would otherwise lead to 84, the end of the
		// row above; it is sent to end node 107 instead.
		nodes[85].exits[kWest] = 107;
		// Node 105 is the last grid node and its south exit would give 126, past the table, so it
		// leads to end node 106 instead.
		nodes[105].exits[kSouth] = 106;
		// The end nodes keep no exits of their own; their types give part codes 660 to 663 and 670
		// to 673 in partMazeMove.
		nodes[106].type = 16;
		nodes[107].type = 17;
	}
};

// Built on the first call and shared by mazeNeighbour and mazeRoomType.
const MazeNodes &mazeNodes() {
	static const MazeNodes kNodes;
	return kNodes;
}

} // namespace

// One way into a picture: partMaze runs it when code equals the current part code, whose last
// digit is the side entered from (0 north to 3 west). With stairs 1 the hero climbs in at x;
// otherwise he is placed at x, y facing facing and walks to toX, toY.
struct MazeEntry {
	uint16 code;
	uint8 stairs;
	int16 x, y;
	uint8 facing;
	int16 toX, toY;
};

struct MazeText {
	uint16 num;
	uint8 count;
	uint16 speech;
};

struct MazeAction {
	uint8 code;
	uint8 kind; // 0 through an exit, 1 down the stairs, 2 out with a fixed code, 3 a remark
	int16 fromX, fromY, toX, toY;
	uint8 direction;
	int16 stairsX;
	int16 node; // negative: kept
	uint16 partCode;
	int8 object; // negative: none
	uint8 value;
	const MazeText *texts;
	// partMazeExecuteAction queues textCount lines of texts; first and count then go to
	// SET_DIALOGUE_TEXT.
	uint8 textCount, first, count;
};

// One picture of the maze, found by part code / 10, so part code 643 uses the room with part 64.
struct MazeRoom {
	int32 part;
	int32 actionData;
	int32 texts; // image, palette, mask and areas follow it
	int8 music;  // -1: by the node's column
	uint8 darken;
	// A value of 3 makes partMazeDrawFlameFrame fill flame bytes of value 1 from the room layer.
	uint8 flameMode;
	uint8 flameCount;
	// Screen positions of up to two flames; only the first flameCount are drawn and flickered.
	int16 flames[2][2];
	uint8 flameFrames[2];
	// Start value of the second flame's last frame, so its first flicker picks a different frame.
	uint8 secondFlameLast;
	// When set, partMaze notes the node on entry and leaves its loop once the node changes.
	uint8 reloadOnNodeChange;
	const RoomDataOffsets *offsets;
	int32 value;
	int32 fix[3];
	uint8 fixFlag;
	const MazeEntry *entries;
	uint8 entryCount;
	const MazeAction *actions;
	uint8 actionCount;
	// When set, copied into room object name slot 3.
	const char *objectName;
};

namespace {

// A walk-in entry; partMaze places the hero at x, y and walks him to toX, toY.
constexpr MazeEntry walkIn(int code, int x, int y, int facing, int toX, int toY) {
	return {(uint16)code, 0, (int16)x, (int16)y, (uint8)facing, (int16)toX, (int16)toY};
}

// A stairs entry at y 143; the walk target equals the start, and partMaze ignores both for stairs
// and climbs in at x.
constexpr MazeEntry climbIn(int code, int x) {
	return {(uint16)code, 1, (int16)x, 143, 1, (int16)x, 143};
}

// Kind 0: walk from fromX, fromY to toX, toY, then move to the neighbour in direction d; node -1
// and object -1 leave both untouched.
constexpr MazeAction through(int code, int fromX, int fromY, int toX, int toY, Direction d) {
	return {(uint8)code, 0, (int16)fromX, (int16)fromY, (int16)toX, (int16)toY, (uint8)d, 0, -1, 0, -1, 0,
	        nullptr, 0, 0, 0};
}

// Kind 1: climb down at x, then move to the southern neighbour.
constexpr MazeAction downStairs(int code, int x) {
	return {(uint8)code, 1, 0, 0, 0, 0, kSouth, (int16)x, -1, 0, -1, 0, nullptr, 0, 0, 0};
}

// Kind 2: walk out, then set the part code directly, the node unless it is negative, and object
// state object + 1 to value unless object is negative.
constexpr MazeAction out(int code, int fromX, int fromY, int toX, int toY, int node, int partCode, int object = -1,
                         int value = 0) {
	return {(uint8)code, 2, (int16)fromX, (int16)fromY, (int16)toX, (int16)toY, 0, 0, (int16)node, (uint16)partCode,
	        (int8)object, (uint8)value, nullptr, 0, 0, 0};
}

// Kind 3: queue textCount lines and speak count of them starting at first.
constexpr MazeAction remark(int code, const MazeText *texts, int textCount, int first = 1, int count = 1) {
	return {(uint8)code, 3, 0, 0, 0, 0, 0, 0, -1, 0, -1, 0, texts, (uint8)textCount, (uint8)first, (uint8)count};
}

const MazeText kPlainRemark[] = {{201, 2, 1149}};
const MazeText kRoom66Remark104[] = {{203, 1, 1150}};
const MazeText kRoom66Remark105[] = {{204, 2, 1151}, {206, 2, 1152}, {208, 1, 1153}};
const MazeText kRoom66Remark106[] = {{209, 2, 1154}};
const MazeText kRoom67Remark103[] = {{211, 2, 1155}};

const RoomDataOffsets kOffsetsA = {{0, 0, 0, 0, 0, 3, 3, 119, 2855, 7, 83, 76, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
const RoomDataOffsets kOffsetsB = {{0, 0, 0, 0, 1, 6, 7, 143, 2879, 31, 107, 76, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
const RoomDataOffsets kOffsetsC = {{0, 0, 0, 0, 1, 6, 7, 139, 3019, 31, 107, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
const RoomDataOffsets kOffsetsD = {{0, 0, 0, 0, 2, 9, 11, 163, 3043, 55, 131, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
const RoomDataOffsets kOffsetsE = {{0, 0, 0, 0, 3, 12, 15, 187, 3067, 79, 155, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Entry tables per picture; the last digit of each code is the side entered from, so 593 is
// picture type 9 entered from the west, and its walk starts at the left edge.
const MazeEntry kEntries51[] = {walkIn(510, 163, 92, 3, 163, 110)};
const MazeEntry kEntries52[] = {walkIn(521, 298, 128, 4, 240, 128)};
const MazeEntry kEntries53[] = {climbIn(532, 150)};
const MazeEntry kEntries54[] = {walkIn(543, 16, 109, 2, 50, 109)};
const MazeEntry kEntries55[] = {walkIn(550, 154, 92, 3, 154, 110), walkIn(551, 298, 128, 4, 240, 128)};
const MazeEntry kEntries56[] = {walkIn(560, 154, 92, 3, 154, 110), climbIn(562, 154)};
const MazeEntry kEntries57[] = {walkIn(570, 209, 80, 3, 209, 104), walkIn(573, 16, 109, 2, 60, 109)};
const MazeEntry kEntries58[] = {walkIn(581, 298, 128, 4, 240, 128), climbIn(582, 160)};
const MazeEntry kEntries59[] = {walkIn(591, 313, 109, 4, 259, 109), walkIn(593, 16, 109, 2, 60, 109)};
const MazeEntry kEntries60[] = {climbIn(602, 160), walkIn(603, 16, 109, 2, 60, 109)};
const MazeEntry kEntries61[] = {walkIn(610, 209, 80, 3, 209, 104), walkIn(611, 313, 108, 4, 243, 108),
                                climbIn(612, 160)};
const MazeEntry kEntries62[] = {walkIn(621, 313, 109, 4, 259, 109), climbIn(622, 160),
                                walkIn(623, 16, 109, 2, 60, 109)};
const MazeEntry kEntries63[] = {walkIn(630, 164, 92, 3, 164, 110), climbIn(632, 164),
                                walkIn(633, 16, 128, 2, 81, 128)};
const MazeEntry kEntries64[] = {walkIn(640, 214, 92, 3, 214, 110), walkIn(641, 313, 128, 4, 279, 128),
                                walkIn(643, 16, 128, 2, 135, 128)};
const MazeEntry kEntries65[] = {walkIn(650, 105, 92, 3, 105, 110), walkIn(651, 240, 128, 4, 180, 128),
                                climbIn(652, 105), walkIn(653, 16, 127, 2, 48, 127)};
const MazeEntry kEntries66[] = {walkIn(660, 164, 92, 3, 164, 110), walkIn(663, 16, 128, 2, 81, 128)};
const MazeEntry kEntries67[] = {walkIn(670, 154, 92, 3, 154, 110), walkIn(671, 298, 128, 4, 240, 128)};

// Action tables per picture, keyed by action code; if a node lacks the direction of a through
// action, partMazeMove only warns and nothing moves.
const MazeAction kActions51[] = {through(101, 163, 107, 163, 92, kNorth), remark(102, kPlainRemark, 1)};
const MazeAction kActions52[] = {through(101, 248, 128, 298, 128, kEast), remark(102, kPlainRemark, 1)};
const MazeAction kActions53[] = {downStairs(101, 150), remark(102, kPlainRemark, 1)};
const MazeAction kActions54[] = {through(101, 50, 109, 16, 109, kWest), remark(102, kPlainRemark, 1)};
const MazeAction kActions55[] = {through(101, 154, 106, 154, 92, kNorth), through(102, 248, 128, 298, 128, kEast),
                                 remark(103, kPlainRemark, 1)};
const MazeAction kActions56[] = {through(101, 154, 106, 154, 92, kNorth), downStairs(102, 154),
                                 remark(103, kPlainRemark, 1)};
const MazeAction kActions57[] = {through(101, 209, 94, 209, 80, kNorth), through(102, 50, 109, 16, 109, kWest),
                                 remark(103, kPlainRemark, 1)};
const MazeAction kActions58[] = {through(101, 248, 128, 298, 128, kEast), downStairs(102, 160),
                                 remark(103, kPlainRemark, 1)};
const MazeAction kActions59[] = {through(101, 269, 109, 313, 109, kEast), through(102, 50, 109, 16, 109, kWest),
                                 remark(103, kPlainRemark, 1)};
const MazeAction kActions60[] = {downStairs(101, 160), through(102, 50, 109, 16, 109, kWest),
                                 remark(103, kPlainRemark, 1)};
const MazeAction kActions61[] = {through(101, 209, 94, 209, 80, kNorth), through(102, 253, 108, 313, 108, kEast),
                                 downStairs(103, 160), remark(104, kPlainRemark, 1)};
const MazeAction kActions62[] = {through(101, 269, 109, 313, 109, kEast), downStairs(102, 160),
                                 through(103, 50, 109, 16, 109, kWest), remark(104, kPlainRemark, 1)};
const MazeAction kActions63[] = {through(101, 164, 106, 164, 92, kNorth), downStairs(102, 164),
                                 through(103, 71, 128, 16, 128, kWest), remark(104, kPlainRemark, 1)};
const MazeAction kActions64[] = {through(101, 214, 106, 214, 92, kNorth), through(102, 289, 128, 313, 128, kEast),
                                 through(103, 125, 128, 16, 128, kWest), remark(104, kPlainRemark, 1)};
const MazeAction kActions65[] = {through(101, 105, 106, 105, 92, kNorth), through(102, 190, 128, 240, 128, kEast),
                                 downStairs(103, 105), through(104, 38, 127, 16, 127, kWest),
                                 remark(105, kPlainRemark, 1)};
// Room 66: action 101 puts the hero on node 105 with part code 562; action 102 keeps the node and
// sets part code 500 and object state 71 to 1. Remark 105 queues three lines and speaks only the
// third.
const MazeAction kActions66[] = {out(101, 164, 106, 164, 92, 105, 562),
                                 out(102, 71, 128, 16, 128, -1, 500, 70, 1),
                                 remark(103, kPlainRemark, 1),
                                 remark(104, kRoom66Remark104, 1),
                                 remark(105, kRoom66Remark105, 3, 3, 1),
                                 remark(106, kRoom66Remark106, 1)};
// Room 67: action 101 leaves with part code 142 and the node kept; action 102 returns to node 85
// with part code 643, entered from the west side.
const MazeAction kActions67[] = {out(101, 154, 106, 154, 92, -1, 142), out(102, 248, 128, 298, 128, 85, 643),
                                 remark(103, kRoom67Remark103, 1), remark(104, kPlainRemark, 1)};

// Expands to the four entry and action list fields of room n.
#define MAZE_ROOM_LISTS(n) kEntries##n, ARRAYSIZE(kEntries##n), kActions##n, ARRAYSIZE(kActions##n)

// One record per picture, parts 51 to 67; parts 51 to 65 match grid types 1 to 15, and 66 and 67
// are the end pictures with fixed music.
const MazeRoom kMazeRooms[] = {
    {51, 998, 999, -1, 5, 2, 2, {{217, 53}, {84, 52}}, {0, 4}, 4, 0, &kOffsetsA, 0, {128, 119, 202}, 1,
     MAZE_ROOM_LISTS(51), nullptr},
    {52, 1004, 1005, -1, 5, 3, 2, {{81, 63}, {37, 71}}, {0, 4}, 4, 0, &kOffsetsA, 0, {128, 125, 248}, 1,
     MAZE_ROOM_LISTS(52), nullptr},
    {53, 1010, 1011, -1, 8, 3, 1, {{217, 52}, {0, 0}}, {0, 0}, 0, 0, &kOffsetsA, 0, {143, 64, 223}, 0,
     MAZE_ROOM_LISTS(53), nullptr},
    {54, 1016, 1017, -1, 13, 3, 1, {{288, 38}, {0, 0}}, {0, 0}, 0, 0, &kOffsetsA, 0, {128, 20, 274}, 1,
     MAZE_ROOM_LISTS(54), nullptr},
    {55, 1022, 993, -1, 8, 1, 1, {{81, 52}, {0, 0}}, {0, 0}, 0, 0, &kOffsetsB, 0, {128, 112, 248}, 1,
     MAZE_ROOM_LISTS(55), nullptr},
    {56, 1023, 1024, -1, 8, 3, 1, {{83, 52}, {0, 0}}, {0, 0}, 0, 1, &kOffsetsB, 0, {143, 95, 249}, 0,
     MAZE_ROOM_LISTS(56), nullptr},
    {57, 1029, 1030, -1, 8, 3, 2, {{113, 13}, {157, 12}}, {0, 4}, 0, 0, &kOffsetsB, 0, {128, 22, 283}, 1,
     MAZE_ROOM_LISTS(57), nullptr},
    {58, 1035, 1036, -1, 8, 3, 1, {{83, 53}, {0, 0}}, {0, 0}, 0, 0, &kOffsetsB, 0, {143, 97, 248}, 0,
     MAZE_ROOM_LISTS(58), nullptr},
    {59, 1041, 1042, -1, 13, 3, 1, {{127, 22}, {0, 0}}, {0, 0}, 0, 1, &kOffsetsC, 76, {128, 22, 304}, 1,
     MAZE_ROOM_LISTS(59), nullptr},
    {60, 1047, 1048, -1, 13, 3, 1, {{157, 13}, {0, 0}}, {0, 0}, 0, 0, &kOffsetsC, 76, {143, -1, 299}, 0,
     MAZE_ROOM_LISTS(60), nullptr},
    {61, 1053, 1054, -1, 13, 3, 1, {{157, 12}, {0, 0}}, {0, 0}, 0, 0, &kOffsetsD, 76, {143, 21, 291}, 0,
     MAZE_ROOM_LISTS(61), nullptr},
    {62, 1059, 1060, -1, 10, 3, 2, {{174, 23}, {126, 23}}, {0, 4}, 4, 0, &kOffsetsD, 76, {143, -1, -1}, 0,
     MAZE_ROOM_LISTS(62), nullptr},
    {63, 1065, 1066, -1, 8, 3, 1, {{217, 52}, {0, 0}}, {0, 0}, 0, 1, &kOffsetsD, 76, {143, 71, 222}, 0,
     MAZE_ROOM_LISTS(63), nullptr},
    {64, 1071, 1072, -1, 13, 0, 0, {{0, 0}, {0, 0}}, {0, 0}, 0, 0, &kOffsetsD, 76, {128, 125, 289}, 1,
     MAZE_ROOM_LISTS(64), nullptr},
    {65, 1077, 1078, -1, 12, 0, 0, {{0, 0}, {0, 0}}, {0, 0}, 0, 0, &kOffsetsE, 76, {143, 22, 208}, 0,
     MAZE_ROOM_LISTS(65), nullptr},
    {66, 1083, 1084, 7, 8, 3, 1, {{217, 52}, {0, 0}}, {0, 0}, 0, 0, &kOffsetsD, 76, {143, 71, 222}, 0,
     MAZE_ROOM_LISTS(66), " esqueleto"},
    {67, 991, 993, 5, 8, 1, 1, {{81, 52}, {0, 0}}, {0, 0}, 0, 0, &kOffsetsB, 0, {128, 112, 248}, 1,
     MAZE_ROOM_LISTS(67), nullptr},
};

#undef MAZE_ROOM_LISTS

// Flame frames are 19 by 29 bytes, 551 each, stored back to back in _animFramesBuffer; frame n
// starts at 551 * (n + 1).
constexpr int kFlameWidth = 19;
constexpr int kFlameHeight = 29;
constexpr int kFlameFrameSize = kFlameWidth * kFlameHeight;

// Nodes 1 to 107 are valid; 0 stands for no node.
bool nodeInMaze(int node) {
	return node >= 1 && node <= kLastNode;
}

} // namespace

// Returns 0 for a node outside 1..107 or a direction outside 0..3, the same as for a missing exit.
int mazeNeighbour(int node, int direction) {
	if (!nodeInMaze(node) || direction < 0 || direction > 3)
		return 0;
	return mazeNodes().nodes[node].exits[direction];
}

int mazeRoomType(int node) {
	return nodeInMaze(node) ? mazeNodes().nodes[node].type : 0;
}

// Reduces the node to its grid column 1 to 21 and gives one cue per block of seven columns.
// Example: node 50 gives column 8, so cue 6, or 9 with adlib. Node 0 counts as column 1.
int mazeMusicCue(int node, bool adlib) {
	int column = node;
	while (column > kGridColumns)
		column -= kGridColumns;
	column = MAX(column, 1);
	return (adlib ? 8 : 5) + (column - 1) / 7;
}

// Linear search by part; returns nullptr when no room matches.
const MazeRoom *TovikEngine::partMazeGetRoom(int part) const {
	for (const MazeRoom &room : kMazeRooms)
		if (room.part == part)
			return &room;
	return nullptr;
}

void TovikEngine::partMaze() {
	// The picture comes from the part code without its last digit.
	const MazeRoom *room = partMazeGetRoom(_currentPart / 10);
	if (!room)
		error("Assertion failed: room (parts/part_maze, part %d)", _currentPart);
	_mazeRoom = room;
	// Only warned; the scene still runs, and partMazeMove later refuses to move.
	if (_mazeNode > kLastNode)
		warning("partMaze() node %d lies outside the maze", _mazeNode);
	const bool adlib = (_gameFlags & kGameFlagAdlib) != 0;
	if (!adlib)
		playMusic(room->music >= 0 ? room->music : mazeMusicCue(_mazeNode, false), false);
	_gameState.enableLight = 1;
	if (room->reloadOnNodeChange)
		_mazeEntryNode = _mazeNode;

	loadRoomData(room->texts + 2, room->texts + 1, room->texts + 4, room->texts + 3, room->texts);
	// The hero's colours go into the target palette from entry 192 onward.
	memcpy(_targetPalette + 192 * 3, _tovikColors, sizeof(_tovikColors));
	setVerbPanelColors();
	static const int kAnims[] = {992, 0};
	loadAnimData(kAnims, 0);
	loadActionData(room->actionData);
	_roomDataOffsets = *room->offsets;
	_actionStrideOverride = room->value;
	setRoomClickFix(room->fix[0], room->fix[1], room->fix[2], room->fixFlag != 0, 143);
	partMainSetExecuteAction(1, &TovikEngine::partMazeExecuteAction);
	_updateRoomBackground = &TovikEngine::partMazeUpdateBackground;
	if (room->objectName)
		copyText(_roomObjectNames[3], sizeof(_roomObjectNames[3]), room->objectName);

	copyLayerToScreen(_roomLayerSurface);
	// Darkening covers entries 1 to 183 and 192 to 207, the same ranges partMazeFlicker rewrites.
	darkenPalette(_targetPalette, 1, 183, room->darken);
	darkenPalette(_targetPalette, 192, 207, room->darken);
	for (int i = 0; i < room->flameCount; i++)
		partMazeDrawFlameFrame(room->flames[i][0], room->flames[i][1], room->flameFrames[i]);
	// Last frame per flame, so the next flicker picks a different one.
	_mazeFlicker[0] = 0;
	_mazeFlicker[1] = room->secondFlameLast;

	// Walks animate the flames only in rooms that have flames.
	const RoomCallback flicker = room->flameCount ? &TovikEngine::partMazeMaybeUpdateFlicker : nullptr;
	// After a restored game the entrance is skipped; otherwise each entry matching the part code
	// is played in order.
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		// With adlib, the end pictures entered at 670 and 663 start a fixed cue.
		if (adlib && (_currentPart == 670 || _currentPart == 663))
			playMusic(_currentPart == 670 ? 8 : 10, true);
		for (int i = 0; i < room->entryCount && !sceneInterrupted(); i++) {
			const MazeEntry &entry = room->entries[i];
			if (entry.code != _currentPart)
				continue;
			if (entry.stairs) {
				partMazeEnterFromStairs(entry.x);
				continue;
			}
			placeHero(entry.x, entry.y, entry.facing, 0);
			// The walk gets the object area under the start pixel of the mask layer.
			walkPlacedHero(entry.toX, entry.toY, true,
			               &_roomObjectAreas[_roomMaskLayer[entry.y * kScreenWidth + entry.x]].area, 1, flicker);
		}
	}
	enterPartLoop();
	auto isEntry = [room](int code) {
		for (int i = 0; i < room->entryCount; i++)
			if (room->entries[i].code == code)
				return true;
		return false;
	};
	// Runs while the part code is still one of this room's entries; an action that sets another
	// code, a pending load, or a changed node in a reloading room ends it.
	while (room->entryCount && isEntry(_currentPart) && !_loadPending &&
	       !(room->reloadOnNodeChange && _mazeNode != _mazeEntryNode)) {
		if (_input.escape && !_quitRequested) {
			_input.escape = 0;
			// Escape leaves the maze: part 500 when object 71 is 1 and 72 is 0, else 142; neither
			// is an entry code, so the loop ends.
			_currentPart = objectState(71) == 1 && objectState(72) == 0 ? 500 : 142;
			continue;
		}
		// With adlib, rooms without a fixed cue follow the node's column on every pass.
		if (adlib && room->music < 0)
			playMusic(mazeMusicCue(_mazeNode, true), false);
		runPartLoop();
	}
	leavePartLoop();
	// No fade when a saved game is about to load.
	if (!_loadPending)
		fadeOut(624);
}

// Moves to the neighbour and sets the part code from its type and the side entered. Example: node
// 1 going east reaches node 2, "EW", mask 10, type 9, so part code 500 + 90 + 3 = 593.
void TovikEngine::partMazeMove(int direction) {
	if (!nodeInMaze(_mazeNode)) {
		warning("partMaze() node %d lies outside the maze", _mazeNode);
		return;
	}
	const int next = mazeNeighbour(_mazeNode, direction);
	// A missing exit leaves both node and part code as they were.
	if (!next) {
		warning("partMaze() node %d has no exit %d", _mazeNode, direction);
		return;
	}
	_currentPart = (int16)(500 + 10 * mazeRoomType(next) + (direction + 2) % 4);
	_mazeNode = (uint8)next;
}

void TovikEngine::partMazeExecuteAction(int action) {
	debugC(9, kDebugEngine, "partMazeExecuteAction %d", action);
	const MazeRoom *room = _mazeRoom;
	const MazeAction *record = nullptr;
	// The last record with a matching code wins; no match is fatal.
	for (int i = 0; room && i < room->actionCount; i++)
		if (room->actions[i].code == action)
			record = &room->actions[i];
	if (!record)
		error("partMazeExecuteAction unhandled action %d", action);
	switch (record->kind) {
	case 0:
	case 2: {
		retreatWalkDataLastIndex();
		_roomObjectAreas[_roomMaskLayer[record->toY * kScreenWidth + record->toX]].area = 1;
		buildWalkPathSimple(record->fromX, record->fromY, record->toX, record->toY);
		_walkDataCurrentIndex = 1;
		_gameState.walkInProgress = true;
		// The walk uses the flicker callback only when the room has flames.
		waitForTovikMove(room->flameCount ? &TovikEngine::partMazeMaybeUpdateFlicker : nullptr, false, false, -1);
		// An interrupted walk leaves node and part code unchanged.
		if (sceneInterrupted())
			return;
		if (record->kind == 0) {
			partMazeMove(record->direction);
			break;
		}
		if (record->node >= 0)
			_mazeNode = (uint8)record->node;
		_currentPart = (int16)record->partCode;
		// Object numbers are stored one lower than the state they set: out(..., 70, 1) sets state
		// 71, which the escape key in partMaze reads.
		if (record->object >= 0)
			objectState(record->object + 1) = record->value;
		break;
	}
	case 1:
		// Climb down first; the move happens only if that was not interrupted.
		partMazeExitThroughStairs(record->stairsX);
		if (!sceneInterrupted())
			partMazeMove(record->direction);
		break;
	default:
		// Remarks queue their lines and let the hero speak the chosen ones.
		for (int i = 0; i < record->textCount; i++)
			ADD_DIALOGUE_TEXT(record->texts[i].num, record->texts[i].count, record->texts[i].speech);
		SET_DIALOGUE_TEXT(record->first, record->count);
		startTovikDialogue();
		break;
	}
}

// Climbs in over ten steps, one each time the tick count is a multiple of 16; the hero's height
// grows from 23 to 50, walk frames cycle 1 to 6 and the last step uses frame 0.
void TovikEngine::partMazeEnterFromStairs(int x) {
	_walkDataCurrentIndex = 0;
	_walkFrame = 1;
	for (int i = 0; i < 10;) {
		if (_gameTicks % 16 == 0) {
			const int frame = i < 9 ? _walkFrame : 0;
			placeHero(x, 143, 1, frame);
			_walkData[0].scaledHeight = (uint16)(23 + 3 * i);
			_walkData[0].dyPos = 3;
			moveTovik(1, frame);
			_walkFrame = i < 9 ? (uint8)(_walkFrame == 6 ? 1 : _walkFrame + 1) : 1;
			i++;
		}
		// Flames and the timer run on every tick, not only on steps.
		partMazeMaybeUpdateFlicker();
		waitForTimer(-1, true, 0);
		if (sceneInterrupted())
			return;
	}
	// Reached only after all ten steps.
	_walkDataLastIndex = _walkDataCurrentIndex = 1;
}

// The reverse climb: facing 3, height shrinking from 50 to 23, with no standing frame at the end.
void TovikEngine::partMazeExitThroughStairs(int x) {
	if (_walkFrame > 6)
		_walkFrame = 1;
	_walkDataCurrentIndex = 0;
	for (int i = 9; i >= 0;) {
		if (_gameTicks % 16 == 0) {
			const int frame = _walkFrame;
			placeHero(x, 143, 3, frame);
			_walkData[0].scaledHeight = (uint16)(23 + 3 * i);
			_walkData[0].dyPos = 3;
			moveTovik(3, frame);
			_walkFrame = (uint8)(frame >= 6 ? 1 : frame + 1);
			i--;
		}
		partMazeMaybeUpdateFlicker();
		waitForTimer(-1, true, 0);
		if (sceneInterrupted())
			return;
	}
}

// Draws one flame frame over the screen layer, clipped to the room. Screen pixels 240 and 241 are
// kept; frame byte 0 restores the room pixel, 1 takes the room pixel to its right in flame mode 3
// or else the matching byte of the buffer's first block, and any other byte is drawn. Frames
// outside 0 to 9 draw nothing.
void TovikEngine::partMazeDrawFlameFrame(int x, int y, int frame) {
	const MazeRoom *room = _mazeRoom;
	if (!room || frame < 0 || frame > 9)
		return;
	const uint8 *base = _animFramesBuffer;
	const uint8 *pixels = base + kFlameFrameSize * (frame + 1);
	for (int r = 0; r < kFlameHeight; r++) {
		const int sy = y + r;
		if (sy < 0 || sy >= kRoomHeight)
			continue;
		for (int c = 0; c < kFlameWidth; c++) {
			const int sx = x + c;
			if (sx < 0 || sx >= kScreenWidth)
				continue;
			const int at = sy * kScreenWidth + sx;
			uint8 &d = _screenLayer[at];
			if (d == 240 || d == 241)
				continue;
			const uint8 v = pixels[r * kFlameWidth + c];
			if (v == 0)
				d = _roomLayer[at];
			else if (v == 1)
				d = room->flameMode == 3 ? _roomLayer[MIN(at + 1, kRoomSize - 1)] : base[r * kFlameWidth + c];
			else
				d = v;
		}
	}
	// Only the clipped rectangle is marked dirty.
	_screenLayerSurface.addDirtyRect(Common::Rect(MAX(x, 0), MAX(y, 0), MIN(x + kFlameWidth, (int)kScreenWidth),
	                                              MIN(y + kFlameHeight, (int)kRoomHeight)));
}

// Gives each flame a new random frame 0 to 9 unlike its last, then shifts palette entries 1 to 183
// and 192 to 207 by -2, -1 or 0 from the target palette, clamped at 0; entries 184 to 191 keep
// their colours.
void TovikEngine::partMazeFlicker() {
	const MazeRoom *room = _mazeRoom;
	if (!room)
		return;
	for (int i = 0; i < room->flameCount; i++) {
		int frame;
		do
			frame = (int)_rnd.getRandomNumber(9);
		while (frame == _mazeFlicker[i]);
		_mazeFlicker[i] = frame;
		partMazeDrawFlameFrame(room->flames[i][0], room->flames[i][1], frame);
	}
	static const int kDeltas[3] = {-2, -1, 0};
	const int delta = kDeltas[_rnd.getRandomNumber(2)];
	for (int entry = 1; entry <= 207; entry++) {
		if (entry > 183 && entry < 192)
			continue;
		for (int k = 0; k < 3; k++)
			_currentPalette[entry * 3 + k] = (uint8)MAX(0, _targetPalette[entry * 3 + k] + delta);
	}
	setPaletteRange(1, 183);
	setPaletteRange(192, 207);
}

void TovikEngine::partMazeMaybeUpdateFlicker() {
	// Flickers when ticks + 16 is a multiple of 24, for example at ticks 8, 32 and 56.
	if (_mazeRoom && _mazeRoom->flameCount && (_gameTicks + 16) % 24 == 0)
		partMazeFlicker();
}

void TovikEngine::partMazeUpdateBackground() {
	partMazeMaybeUpdateFlicker();
	// At tick 56, with a 1 in 25 chance and no speech playing, plays one of sounds 55 to 59.
	if (_gameTicks == 56 && _rnd.getRandomNumber(24) == 0 && !isDialogueSpeechPlaying())
		playSound(55 + (int)_rnd.getRandomNumber(4), 1);
}

} // namespace Tovik
