#ifndef VELMORA_CHAPTER5_CHAPTER5_STATE_H
#define VELMORA_CHAPTER5_CHAPTER5_STATE_H

#include "common/types.h"

namespace Velmora {

struct GameplayState;
struct PlayableSceneConfig;

/**
 * The story state chapter 5's rooms share: indices into
 * GameplayState::sceneFlags (one byte each, saved with the game), the
 * gameplay states the rooms hand each other and the items they give and take.
 */
namespace Chapter5 {

// Flags of the mine-transport hub.
constexpr uint16 kFlagHubVisited = 306;
constexpr uint16 kFlagReturnRemark = 307;      ///< 0 never rode, 1 first ride, 2 none due, 3 from 5050, 4 from 5040
constexpr uint16 kFlagTransportReady = 308;
constexpr uint16 kFlagSwitchPanelUsed = 309;
constexpr uint16 kFlagLeverA = 310;            ///< 0..2 (larger values read as 2)
constexpr uint16 kFlagLeverB = 311;
constexpr uint16 kFlagCartAway = 312;
constexpr uint16 kFlagDestinationsFilled = 313;
constexpr uint16 kFlagDestinationTable = 314;  ///< nine uint16 LE states, entry 3 x A + B
constexpr uint16 kFlagStationVisitMask = 332;  ///< uint16 LE, bit (N - 5020) / 10 per station room N

// Return remarks (flag 307).
constexpr uint8 kRemarkNone = 0;
constexpr uint8 kRemarkFirstRide = 1;
constexpr uint8 kRemarkDone = 2;
constexpr uint8 kRemarkFromTrophyBox = 3;
constexpr uint8 kRemarkFromPillboxExit = 4;

// Gameplay states.
constexpr uint16 kStateTitleCard = 5000;
constexpr uint16 kStateHub = 5010;
constexpr uint16 kStateHubReturn = 5011;
constexpr uint16 kFirstStation = 5020;
constexpr uint16 kLastStation = 5100;
constexpr uint16 kFirstRideStation = 5060;
constexpr uint8 kStationCount = 9;
constexpr uint8 kTravelChapter = 5;

/** The lever combination 3 x A + B, each lever read as at most 2. */
uint8 leverCombination(uint8 leverA, uint8 leverB);
/** Entry `combination` of the destination table (0 when out of range). */
uint16 mineDestination(const GameplayState &state, uint8 combination);
void setMineDestination(GameplayState &state, uint8 combination, uint16 destination);
/** Whether `state` is one of the nine station entry states 5020, 5030, ..., 5100. */
bool isMineStation(uint16 state);

/** The configuration of a room of chapter 5 (an empty one for any other number). */
PlayableSceneConfig roomConfig(uint16 room);

} // namespace Chapter5

} // namespace Velmora

#endif
