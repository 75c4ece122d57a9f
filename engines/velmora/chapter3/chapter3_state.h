#ifndef VELMORA_CHAPTER3_CHAPTER3_STATE_H
#define VELMORA_CHAPTER3_CHAPTER3_STATE_H

#include "common/types.h"

namespace Velmora {

/**
 * The story state chapter 3's rooms share: indices into
 * GameplayState::sceneFlags (one byte each, saved with the game), the
 * gameplay states the rooms hand each other, and the items they give, take
 * and test. A flag is written by its owning room; the others only read it.
 */
namespace Chapter3 {

// Flags.
constexpr uint16 kFlag3010EntryRemark = 28;
constexpr uint16 kFlag3010LeftFor3020 = 29;
constexpr uint16 kFlagWindmillTurns = 30;       ///< read by 3000, 3010, 3020
constexpr uint16 kFlagMaceTaken = 31;
constexpr uint16 kFlagMachineActivated = 32;    ///< read by 3010 (climb) and 3070 (revival)
constexpr uint16 kFlag3040EntryRemark = 33;
constexpr uint16 kFlag3040PatchApplied = 34;
constexpr uint16 kFlag3050FirstRemark = 35;
constexpr uint16 kFlag3050ItemRenamed = 36;
constexpr uint16 kFlagSecretDoor = 37;          ///< 0 closed, 1 revealed, 2 passed through
constexpr uint16 kFlagGlobePosition = 38;       ///< 0..29
constexpr uint16 kFlagGlobeRingSlot = 39;       ///< 0..3; a new game starts at 3
constexpr uint16 kFlagGlobeLastButton = 40;     ///< 0 none, 1 or 2
constexpr uint16 kFlagGlobeRing = 41;           ///< slot n: button 41 + 2n, presses 42 + 2n
constexpr uint16 kFlag3060RenamedItems = 49;    ///< bit n: remark 306 + n renamed item 3 + n
constexpr uint16 kFlagGlobeUsed = 50;
constexpr uint16 kFlag3070FirstRemark = 51;
constexpr uint16 kFlag3070DoorOpen = 52;
constexpr uint16 kFlag3070Object = 53;          ///< 0 hidden, 1 shown, 2 taken
constexpr uint16 kFlagCreature = 54;            ///< 0 none, 1 body, 2 brain
constexpr uint16 kFlag3070ObjectTaken = 55;
constexpr uint16 kFlagRevival = 57;             ///< 0, 1 after the interlude, 2 at the chapter's end
constexpr uint16 kFlagSerumIngredients = 58;    ///< 0..5
constexpr uint16 kFlagChapter3Ended = 63;
constexpr uint16 kFlag3080FirstRemark = 64;
constexpr uint16 kFlag3080WentTo3100 = 65;
constexpr uint16 kFlagDiaryIn3080 = 66;
constexpr uint16 kFlagDiaryTaken = 67;
constexpr uint16 kFlagWindowOpened = 68;
constexpr uint16 kFlagStickTaken = 69;
constexpr uint16 kFlagWindowSequenceDone = 70;  ///< read by 3000 and 3080
constexpr uint16 kFlag3090FirstRemark = 71;
constexpr uint16 kFlagBlindManStage = 72;       ///< 0, 1, 2
constexpr uint16 kFlagFireplaceWindow = 73;     ///< 0, 2 after the straw, 1 after the window
constexpr uint16 kFlagBlindManHasSaxophone = 74;
constexpr uint16 kFlagSaltTaken = 75;
constexpr uint16 kFlagRodTaken = 76;
constexpr uint16 kFlagBlindManTalked = 77;
constexpr uint16 kFlagNotesCounted = 78;        ///< 0..9
constexpr uint16 kFlagBlindManEffect4 = 79;
constexpr uint16 kFlagBlindManEffect2 = 80;
constexpr uint16 kFlag3100Entered = 81;
constexpr uint16 kFlagCabinConversation = 82;   ///< 0, 1 after the opening, 2 after the resolution
constexpr uint16 kFlag3100ObjectAvailable = 83;
constexpr uint16 kFlagQuestionAnswers = 84;     ///< 0..9
constexpr uint16 kFlagExchangeMade = 85;
constexpr uint16 kFlag3100ObjectTaken = 86;

// Flags of other blocks the chapter touches.
constexpr uint16 kFlagSerumAllowed = 16;
constexpr uint16 kFlagInterludeSeen = 115;
constexpr uint16 kFlagChapter6Gate = 143;
constexpr uint16 kFlagChapter6Arrival = 147;

// Gameplay states.
constexpr uint16 kStateTitleCard = 3000;
constexpr uint16 kState3010 = 3010;
constexpr uint16 kState3010FromRight = 3011;
constexpr uint16 kState3010FromLeft = 3012;
constexpr uint16 kState3020 = 3020;
constexpr uint16 kState3020Arrival = 3021;
constexpr uint16 kState3030 = 3030;
constexpr uint16 kState3040 = 3040;
constexpr uint16 kState3050 = 3050;
constexpr uint16 kState3050FromLeft = 3051;
constexpr uint16 kState3060 = 3060;
constexpr uint16 kState3060FromPassage = 3061;
constexpr uint16 kState3070 = 3070;
constexpr uint16 kState3070AfterLongBranch = 3071;
constexpr uint16 kState3070AfterShortBranch = 3072;
constexpr uint16 kState3080 = 3080;
constexpr uint16 kState3080FromBack = 3081;
constexpr uint16 kState3080FromDoor = 3082;
constexpr uint16 kState3090 = 3090;
constexpr uint16 kState3100 = 3100;
constexpr uint16 kStateMachineRoomLong = 3110;
constexpr uint16 kStateMachineRoomShort = 3111;
constexpr uint16 kStateChapterEndCutScene = 9140;
constexpr uint16 kStateAfterChapter = 6000;
constexpr uint8 kTravelDestination = 3;

// Items.
constexpr uint8 kItemSerum8 = 8;
constexpr uint8 kItemMachinePart = 31;
constexpr uint8 kItemBrain = 37;
constexpr uint8 kItemRevivalKey = 39;
constexpr uint8 kItemBody1 = 48;
constexpr uint8 kItemMace = 49;
constexpr uint8 kItem3070Object = 50;
constexpr uint8 kItemDiary = 51;
constexpr uint8 kItemCoatedFlyer = 52;
constexpr uint8 kItemStick = 53;
constexpr uint8 kItemSalt = 54;
constexpr uint8 kItemRod = 55;
constexpr uint8 kItemExchanged = 56;
constexpr uint8 kItem3100Object = 57;
constexpr uint8 kItemMachineResult = 65;
constexpr uint8 kItemBody2 = 66;
constexpr uint8 kItemStraw = 70;
constexpr uint8 kItemBody3 = 76;
constexpr uint8 kItemFlyer = 88;
constexpr uint8 kItemSaxophone = 92;

} // namespace Chapter3

} // namespace Velmora

#endif
