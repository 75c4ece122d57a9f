#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_CHAPTER6_STORY_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_CHAPTER6_STORY_H

#include "common/types.h"

namespace Velmora {
namespace Dashwick {

/**
 * The story bytes of the last chapter, by their place in the room story's
 * `finale` block (record offset 0x130 onwards). Every one is 0 in a new
 * game; the comment gives its values and what they mean.
 */
namespace Chapter6 {

enum FinaleByte : uint {
	kLeftSeanceHouse = 0,          ///< 0..1: left the seance house at least once
	kSeanceAsked = 1,              ///< 0..1: asked Dorita for a seance
	kSeanceStage = 2,              ///< 0..3: highest seance held
	kSeanceFilmSeen = 3,           ///< 0..1: the big seance film has ended
	kVivevOutside = 4,             ///< 0..1: Vivev has left the house door for the town
	kWorkshopStage = 5,            ///< 0..2: 1 after the big seance, 2 once Vivev has item 11
	kGinaStage = 6,                ///< 0..3: kept from the loaded state
	kRoom8410Progress = 7,         ///< 0..2: 1 hotspot 2 seen, 2 item 15 taken
	kVivevWaiting = 8,             ///< 0..1: Vivev waits at the door for item 11
	kSaturnHint = 9,               ///< 0..2: 1 hint given, 2 acted upon from the town map
	kHouseOutcome = 10,            ///< 0..1: the recorder scene has run
	kHouseOutcomeMarks = 11,       ///< bits: 0 nightmare over, 1 gangster scene done
	kNewsHeard = 12,               ///< bits: 0-2 news told, 3 remark without news, 4 left with the outcome known
	kReturnRemarkPending = 13,     ///< 0..1: a remark waits outside the house
	kGangsterTalkDone = 14,        ///< 0..1
	kItem13State = 15,             ///< 0..3: absent, there, looked at, taken
	kItem19Findable = 16,          ///< 0..1
	kRoom8220MusicPlayed = 17,     ///< 0..1
	kVivevStreetTalkDone = 18,     ///< 0..1
	kSushiMet = 19,                ///< 0..1
	kRoom8380Progress = 20,        ///< 0..3: item 14 given, back from the hub, entered as 8384
	kSushiFinalTopicDone = 21,     ///< 0..1
	kRecordingsDelivered = 22,     ///< 0..2: handed over, answered by the hub
	kPhoneCallDone = 23,           ///< 0..2: the call has ended, the ending has begun
	kRutgerMet = 24,               ///< 0..1
	kRutgerPipeHint = 25,          ///< 0..1
	kRutgerSecondHint = 26,        ///< 0..1
	kRutgerFinalTopic = 27,        ///< 0..1
	kRutgerGreeting = 28,          ///< 0..3
	kRoom8240Visited = 29,         ///< 0..1
	kRoom8260Stage = 30,           ///< 0..3
	kSaturnMet = 31,               ///< 0..1
	kRoom8290Visited = 32,         ///< 0..1
	kRoom8370IntroDone = 33,       ///< 0..1
	kRoom8370Hotspot9Stage = 34,   ///< 0..2
	kRoom8370Item21Taken = 35,     ///< 0..1
	kRoom8370Hotspot7Count = 36,   ///< 0..4
	kSushiSeanceTalkDone = 37,     ///< 0..1
	kSushiTopic1Done = 38,         ///< 0..1
	kSushiTopic27Done = 39,        ///< 0..1
	kSushiLongTalkDone = 40,       ///< 0..1
	kSushiItem13Stage = 41,        ///< 0..2
	kSushiTopic4Done = 42,         ///< 0..1
	kRoom8400Visited = 43,         ///< 0..1
	kRoom8400DoorOpen = 44,        ///< 0..1
	kRoom8400DoorTried = 45,       ///< 0..1
	kRoom8400ItemTaken = 46,       ///< 0..1
	kRoom8400OverheardRound = 47,  ///< 0..2
	kRoom8410Visited = 48,         ///< 0..1
	kGinaMet = 49,                 ///< 0..1
	kGinaSeanceLineSaid = 50,      ///< 0..1
};

/** Bits of kHouseOutcomeMarks. */
enum HouseOutcomeMark : uint8 { kNightmareOver = 1, kGangsterSceneDone = 2 };

/** Bits of kNewsHeard. */
enum NewsBit : uint8 { kNewsRemarkMade = 8, kLeftKnowingOutcome = 16 };

/** The inventory's bytes of the chapter, by their place in its `finaleInventory` block. */
enum FinaleInventoryByte : uint {
	kItem19Stage = 0,       ///< 0..2: shown at 8370's hotspot 4, combined with item 20
	kItem19CombineTried = 1, ///< 0..1
	kItem20Combined = 2,    ///< 0..1
};

/** Bytes of the town's block the chapter's revisits share, by their place in `town`. */
enum TownByte : uint {
	kRoom6210Hotspot5Looked = 0x0e,
	kRoom6210Hotspot8Looked = 0x0f,
	kRoom6210RemarkCount = 0x10,
	kRoom6263Hotspot3Identified = 0x1b,
	kRoom6263Hotspot4Identified = 0x1c,
	kRoom6263Hotspot7Used = 0x1d,
	kVivevHasItem22 = 0x27,
	kRoom6240Hotspot5Searched = 0x2c,
	kRoom6240Hotspot6Looked = 0x2e,
	kRoom6240Hotspot7Looked = 0x2f,
	kWorkshopHotspot5Looked = 0x4a,
	kWateringCanTaken = 0x5f,
};

} // namespace Chapter6
} // namespace Dashwick
} // namespace Velmora

#endif
