/*
 * Holds the constants that both the room's set-up and its sequences read: layer indices and their
 * frame tables, the 75 ms step, the arena chunk range, the revival stand and target points, and
 * the serum ingredients keyed by action id.
 */
#ifndef VELMORA_CHAPTER3_SCENE3070_TABLES_H
#define VELMORA_CHAPTER3_SCENE3070_TABLES_H

#include "common/types.h"

namespace Velmora {

/** What the laboratory's set-up and its sequences share. */
namespace Scene3070Tables {

enum Layer : uint32 { kLeftFigureLayer = 0, kRightFigureLayer = 1, kCreatureLayer = 2 };

// 27 entries, with 10 repeated; the interlude stops stepping this layer past index 26.
inline constexpr uint8 kLeftFigureFrames[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 10, 11, 12,
                                              13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
inline constexpr uint8 kRightFigureFrames[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 10, 11, 12, 13, 14, 15,
                                               16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
// Frames 0-48 rise from the table; 49-53 are the creature's talking frames.
inline constexpr uint8 kCreatureFrames[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  12, 13, 14, 15, 16, 17, 18, 19, 18,
                                            17, 16, 15, 16, 17, 18, 19, 18, 17, 16, 15, 16, 17, 18, 19, 18, 17, 16,
                                            15, 16, 17, 18, 19, 18, 17, 16, 15, 14, 13, 12, 8,  8,  9,  10, 11, 20};
// Index 48 of kCreatureFrames, the last frame of the rise.
inline constexpr uint8 kCreatureRiseLastFrame = 48;
inline constexpr uint8 kCreatureTalkFrame = 49;
inline constexpr uint8 kFigureSecondPose = 11;

inline constexpr uint32 kStepMillis = 75;
/** Chunks the interlude reads from the archive itself; they stay out of the arena. */
inline constexpr uint32 kFirstUnloadedChunk = 24, kLastUnloadedChunk = 34;

inline constexpr int kRevivalStandX = 220, kRevivalStandY = 438;
inline constexpr int kRevivalTargetX = 230, kRevivalTargetY = 437;
// Matches the five rows of kSerumIngredients; the count never exceeds it.
inline constexpr uint8 kSerumComplete = 5;

inline constexpr uint16 kSharedReviveAction = 81;
inline constexpr uint16 kSharedUseAction = 127;

struct SerumIngredient {
	uint16 action;
	uint8 item;
	uint16 line;
	bool speakFirst;
	bool returnsItem8;
};
inline constexpr SerumIngredient kSerumIngredients[] = {
    {320, 68, 18, false, false}, {321, 62, 19, true, false}, {322, 56, 20, true, true},
    {323, 93, 21, true, false},  {326, 87, 25, true, false},
};

} // namespace Scene3070Tables

} // namespace Velmora

#endif
