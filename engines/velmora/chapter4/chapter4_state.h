#ifndef VELMORA_CHAPTER4_CHAPTER4_STATE_H
#define VELMORA_CHAPTER4_CHAPTER4_STATE_H

#include "common/types.h"

namespace Velmora {

/**
 * The story state chapter 4's rooms share: indices into
 * GameplayState::sceneFlags (one byte each, saved with the game), the
 * gameplay states the rooms hand each other, and the items they give, take
 * and test. A flag is written by its owning room; the others only read it.
 */
namespace Chapter4 {

// Flags.
constexpr uint16 kFlagBridgeOpen = 261;          ///< also room 4010's alternate look
constexpr uint16 kFlagHeckerMet = 262;
constexpr uint16 kFlagHeckerTalk = 263;          ///< 0, 1 after the first talk, 2 after the arrival from the right
constexpr uint16 kFlagExitTries = 264;           ///< 0..3
constexpr uint16 kFlagHiddenObject = 265;        ///< 0 none, 1 present, 2 revealed, 3 taken
constexpr uint16 kFlagThrownObject = 266;        ///< 0 none, 1 lying in 4010, 2 taken
constexpr uint16 kFlagDestinationUnlocked = 267;
constexpr uint16 kFlag4020FirstRemark = 268;
constexpr uint16 kFlagGrateOpen = 269;
constexpr uint16 kFlagWentUpTower = 270;
constexpr uint16 kFlag4030GrateRemark = 271;
constexpr uint16 kFlagRopeTaken = 272;
constexpr uint16 kFlagBone = 273;                ///< 0 hidden, 1 within reach, 2 taken
constexpr uint16 kFlagLeverFitted = 274;
constexpr uint16 kFlagMechanism = 275;           ///< toggled 0 and 1; a new game starts at 1
constexpr uint16 kFlagLeverRemark = 276;
constexpr uint16 kFlag4040StairsRemark = 277;
constexpr uint16 kFlagCandleTaken = 278;
constexpr uint16 kFlag4050FirstRemark = 279;
constexpr uint16 kFlagLongRope = 280;            ///< 0 none, 1 tied, 2 climbed down
constexpr uint16 kFlagFirstCard = 281;           ///< 0, 1 card taken, 2 mirror installed
constexpr uint16 kFlagSecondCard = 282;          ///< 0, 1 remarked, 2 taken
constexpr uint16 kFlagPokerWon = 283;
constexpr uint16 kFlag4060FirstEntry = 284;
constexpr uint16 kFlag4060Talked = 285;
constexpr uint16 kFlagPokerGames = 286;          ///< counted up to 60
constexpr uint16 kFlagDraculaStage = 287;        ///< 0..4
constexpr uint16 kFlag4070EntryRemark = 288;
constexpr uint16 kFlagDraculaOut = 289;
constexpr uint16 kFlagPartGranted = 290;
constexpr uint16 kFlagDraculaGreeted = 291;
constexpr uint16 kFlagGwendolyn = 292;           ///< 1 awake (new game), 2 drugged, 0 gone
constexpr uint16 kFlag4080Visit = 293;           ///< 0, 1, 2 after the pills
constexpr uint16 kFlagCoffinSeen = 294;
constexpr uint16 kFlagBottle = 295;              ///< 1 hidden (new game), 2 revealed, 0 taken
constexpr uint16 kFlagGwendolynTalk = 296;       ///< 0..2
constexpr uint16 kFlagGominolaLying = 297;
constexpr uint16 kFlag4090FirstRemark = 298;
constexpr uint16 kFlag4090CoffinSeen = 299;
constexpr uint16 kFlagOrganRevealed = 300;
constexpr uint16 kFlagFinalCutSceneClosed = 301;
constexpr uint16 kFlagFinalCutScenePlayed = 302;
constexpr uint16 kFlag4100Remark = 303;
constexpr uint16 kFlagStrawTaken = 304;
constexpr uint16 kFlagBridgeOpened = 305;

// Flags of other blocks the chapter touches.
constexpr uint16 kFlagSharedCounter = 9;
constexpr uint16 kFlagFirstTravelSlot = 18;
constexpr uint16 kFlagLastTravelSlot = 25;
constexpr uint16 kFlagDestinationAllowed = 107;
constexpr uint16 kFlagPartsGivenA = 231;
constexpr uint16 kFlagPartsGivenB = 348;

// Gameplay states.
constexpr uint16 kStateTitleCard = 4000;
constexpr uint16 kState4010 = 4010;
constexpr uint16 kState4010FromRight = 4011;
constexpr uint16 kState4010Arrival = 4012;
constexpr uint16 kState4020 = 4020;
constexpr uint16 kState4020FromGrate = 4021;
constexpr uint16 kState4030 = 4030;
constexpr uint16 kState4030FromTower = 4031;
constexpr uint16 kState4040 = 4040;
constexpr uint16 kState4040FromLedge = 4041;
constexpr uint16 kState4050 = 4050;
constexpr uint16 kState4050Return = 4051;
constexpr uint16 kState4060 = 4060;
constexpr uint16 kState4060FromDoor = 4061;
constexpr uint16 kState4070 = 4070;
constexpr uint16 kState4080 = 4080;
constexpr uint16 kState4090 = 4090;
constexpr uint16 kState4090Return = 4091;
constexpr uint16 kState4100 = 4100;
constexpr uint16 kState4100From4060 = 4101;
constexpr uint16 kState4100From4080 = 4102;
constexpr uint16 kState4100From4090 = 4103;
constexpr uint16 kState4100From4070 = 4104;
constexpr uint16 kState4110 = 4110;
constexpr uint16 kState4110FromRight = 4111;
constexpr uint16 kStateSpanishDemoEnd = 255;
constexpr uint8 kTravelDestination = 4;

// Items.
constexpr uint8 kItemPills = 14;
constexpr uint8 kItemSlimming = 21;
constexpr uint8 kItemSpanishDemoCandle = 27;
constexpr uint8 kItemSkullCracker = 32;
constexpr uint8 kItemStake = 49;
constexpr uint8 kItemDemoThrownObject = 53;
constexpr uint8 kItemLeverPart = 53;
constexpr uint8 kItemHiddenObject = 58;
constexpr uint8 kItemThrownObject = 59;
constexpr uint8 kItemCandle = 60;
constexpr uint8 kItemRope = 61;
constexpr uint8 kItemBone = 62;
constexpr uint8 kItemWinnings = 63;
constexpr uint8 kItemFirstCard = 64;
constexpr uint8 kItemSecondCard = 65;
constexpr uint8 kItemBottle = 67;
constexpr uint8 kItemGominola = 68;
constexpr uint8 kItemSteak = 69;
constexpr uint8 kItemStraw = 70;
constexpr uint8 kItemPokerStake = 72;
constexpr uint8 kItemMirror = 85;
constexpr uint8 kItemDraculaAnswer = 88;
constexpr uint8 kItemLongRope = 107;

} // namespace Chapter4

} // namespace Velmora

#endif
