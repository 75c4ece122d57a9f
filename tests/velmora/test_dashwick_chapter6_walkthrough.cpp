// Chapter 6 of the second game in one run from its first room: Dorita's three
// seances with Gina and Rutger in between, items 19 and 10, the close-up and
// the confession, Saturn's hint and the town house opened with item 21; items
// 14 and 15, the watching scenes, item 12 from the yard, Vivev's item-11 chain
// and the car's arrival; then the chapter's end up to the end scene. Each step
// checks the chapter's bytes, the inventory and the room.

#include "dashwick_walkthrough.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/end_scenes.h"
#include "dashwick_hero_fixture.h"
#include "dashwick_presentation_fixtures.h"

#include <algorithm>

#include <tuple>

namespace Velmora {
namespace {

using namespace DashwickStreets;
using DashwickFixtures::stageLines;
using namespace Dashwick::Chapter6;

class DashwickChapter6WalkthroughTest : public DashwickWalkthrough::WalkthroughTest {
protected:
	void SetUp() override {
		WalkthroughTest::SetUp();
		inventory.startChapter(6);
		holdStages = true;
		writeGlobalPictures({151}); // what Rutger's film shows
		// The hero's reach, grab and hand-over.
		folder.write("RESOURCE.001", DashwickHero::actionFile({{147, 8}, {179, 11}, {214, 11}}));
		writeChapterRoom(8100, animations({{4, 110}, {5, 23}, {6, 21}, {8, 22}, {9, 26}}, {{7, pixelPatch(5, 6, 1)}}));
		writeChapterRoom(8420, animations({{4, 30}, {5, 30}, {6, 18}, {7, 74}, {15, 56}, {16, 56}, {17, 53}}));
		writeChapterRoom(8090, animations({{7, 113}, {8, 15}, {9, 16}, {10, 7}, {11, 33}, {12, 36}, {13, 100}, {14, 53}},
		                                  {{4, Bytes(2, 0)}, {5, pixelPatch(20, 30, 1)}, {6, pixelPatch(20, 30, 2)}}));
		std::vector<std::vector<DashwickFixtures::AnimationRun>> departure(40);
		departure[0] = {{403, 254, std::vector<uint16>(14, 0xF800)}};
		writeChapterRoom(8130, animations({{6, 106}}, {{4, pixelPatch(10, 10, 1)},
		                                               {5, pixelPatch(11, 10, 2)},
		                                               {7, DashwickFixtures::animation(departure)}}));
		writeChapterRoom(8350, {{3, pixelPatch(20, 21, 3)}, {4, pixelPatch(40, 41, 4)}});
		writeChapterRoom(8240, animations({{4, 36}, {5, 19}, {10, 48}, {11, 32}, {12, 152}},
		                                  {{6, Bytes(2, 0)},
		                                   {7, Bytes(2, 0)},
		                                   {8, Bytes(2, 0)},
		                                   {9, pixelPatch(10, 10, 1)},
		                                   {13, pixelPatch(20, 20, 2)}}));
		writeChapterRoom(8230, animations({{5, 36}, {6, 101}, {7, 26}, {8, 193}, {9, 109}, {10, 31}, {11, 39}, {12, 39}},
		                                  {{4, Bytes(2, 0)}, {13, pixelPatch(40, 40, 5)}}));
		writeChapterRoom(8220, animations({{7, 107}, {8, 33}, {9, 161}, {10, 106}}), 3);
		writeChapterRoom(8180, animations({{8, 71}, {12, 107}}, {{4, Bytes(2, 0)},
		                                                        {5, Bytes(2, 0)},
		                                                        {6, pixelPatch(900, 400, 1)},
		                                                        {7, pixelPatch(900, 400, 2)},
		                                                        {11, pixelPatch(10, 10, 3)}}));
		writeChapterRoom(8200, animations({{6, 26}, {7, 50}, {8, 125}, {9, 125}}, {{4, pixelPatch(30, 30, 1)},
		                                                                    {10, pixelPatch(31, 30, 2)},
		                                                                    {11, pixelPatch(31, 30, 3)}}));
		writeChapterRoom(8210, animations({{4, 28}}));
		writeChapterRoom(8370, animations({{4, 94}, {5, 20}, {6, 97}, {7, 38}, {10, 13}},
		                                  {{8, pixelPatch(1000, 500, 1)}, {9, pixelPatch(1010, 510, 2)}}));
		const uint ambient[] = {48, 48, 6, 4, 11, 48, 11, 11, 11, 4, 4, 4, 6, 6, 6, 6};
		std::map<uint, Bytes> desk = animations({{4, 173}, {5, 97}, {8, 26}, {25, 953}}, {{6, Bytes(2, 0)}, {7, Bytes(2, 0)}});
		for (uint i = 0; i < ARRAYSIZE(ambient); ++i)
			desk[9 + i] = emptyAnimation(ambient[i]);
		for (uint patch = 26; patch <= 29; ++patch)
			desk[patch] = pixelPatch((uint16)(100 + patch), 300, (uint16)patch);
		writeChapterRoom(8380, desk);
		std::map<uint, Bytes> workshop = animations({{11, Dashwick::Scene8300::kSaturnFrames},
		                                             {12, Dashwick::Scene8300::kSaturnFrames},
		                                             {13, Dashwick::Scene8300::kSaturnFrames}},
		                                            {{8, Bytes(2, 0)}, {9, Bytes(2, 0)}, {10, Bytes(2, 0)}});
		for (uint patch = 4; patch <= 7; ++patch)
			workshop[patch] = pixelPatch((uint16)patch, 1, (uint16)patch);
		writeChapterRoom(8300, workshop);
		writeChapterRoom(8400, animations({{4, 3}, {5, 37}, {6, 36}, {7, 33}, {8, 47}, {9, 123}, {10, 2}, {11, 126},
		                                   {12, 99}, {13, 111}, {14, 42}, {15, 39}}));
		writeChapterRoom(8410, animations({{5, 298}}, {{4, pixelPatch(7, 8, 1)}}));
		// The yard and the boiler room above it share one archive; the boiler room's picture and maps
		// come from chunk 20 on.
		std::map<uint, Bytes> yard = animations({{4, 131}, {5, 88}, {9, 45}, {24, 24}, {25, 29}, {26, 64}, {27, 1},
		                                         {30, 101}, {31, 31}, {32, 31}, {33, 31}, {34, 31}},
		                                        {{6, Bytes(2, 0)},
		                                         {7, pixelPatch(100, 300, 1)},
		                                         {8, pixelPatch(100, 300, 2)},
		                                         {20, DashwickFixtures::roomPicture(1024, 600)}});
		std::tie(yard[21], yard[22]) = roomMaps(8263, 10, 1);
		writeChapterRoom(8260, yard);
		writeEndingRooms();
		writeChapterStages();
	}

	/**
	 * What the end of the chapter needs besides the rooms above: the phone
	 * call's film and the caller's stills, and the narrator of end scene
	 * 9020 with its texts (the narrator's stage is written with the others).
	 */
	void writeEndingRooms() {
		DashwickFilms::writePhoneCall(folder, emptyAnimation(12));
		DashwickPresentationFixtures::writeNarrator(folder);
		stages.insert(802);
	}

	static std::map<uint, Bytes> animations(std::initializer_list<std::pair<uint, uint>> frames,
	                                        std::initializer_list<std::pair<const uint, Bytes>> others = {}) {
		std::map<uint, Bytes> chunks(others);
		for (const auto &f : frames)
			chunks[f.first] = emptyAnimation(f.second);
		return chunks;
	}

	/** The room's archive, its stage that of the chapter (room 8xx0 speaks from stage 6xx). */
	void writeChapterRoom(uint16 number, const std::map<uint, Bytes> &chunks, byte floorZone = 1) {
		writeRoom(number, chunks, 10, floorZone, (uint32)(number - 2000) / 10);
	}

	/**
	 * "RESOURCE.003": the static remarks and the rooms' stages, each with a
	 * line for texts 0..31, 40..54 and 80..93, variants 0..44.
	 */
	void writeChapterStages() {
		TextFixtures::StageTextFileBuilder builder;
		DashwickFixtures::StageRows rows;
		for (uint32 text = 0; text < 94; text = text == 31 ? 40 : text == 54 ? 80 : text + 1) {
			for (uint32 variant = 0; variant < 45; ++variant)
				rows.add(text, variant, line(text, variant));
		}
		DashwickFixtures::addStaticRemarks(builder, 30);
		stages.insert({609, 624}); // the tobacco lines and Rutger's lines, spoken from other rooms
		for (uint32 s : stages)
			rows.addTo(builder, s);
		DashwickPresentationFixtures::addStage(builder, 100, {{7, 2}, {8, 4}, {9, 2}}); // the end scene's narrator
		folder.write("RESOURCE.003", builder.build());
	}

	DashwickRoomScene *create(uint16 number) override {
		switch (number / 10) {
		case 810:
			return new Filmed<Dashwick::Scene8100>(audio, inventory, strings, loads);
		case 822:
			return new Filmed<Dashwick::Scene8220>(audio, inventory, strings, loads);
		case 824:
			return new Filmed<Dashwick::Scene8240>(audio, inventory, strings, loads);
		case 842:
			return new Filmed<Dashwick::Scene8420>(audio, inventory, strings, loads);
		default:
			return WalkthroughTest::create(number);
		}
	}

	bool follows(uint16 number) const override { return number / 1000 == 8; }

	/** Chooses the menu line (text, variant) and settles. */
	void choose(uint32 text, uint32 variant) {
		const Common::Array<Common::U32String> &choices = room->dialogueChoices();
		std::vector<std::string> menu;
		for (uint i = 0; i < choices.size(); ++i) {
			menu.push_back(choices[i].encode().c_str());
			if (menu.back() == line(text, variant)) {
				room->chooseDialogue(i);
				settle();
				return;
			}
		}
		ADD_FAILURE() << "no choice " << line(text, variant) << " in " << testing::PrintToString(menu);
	}

	std::vector<std::string> menu() const {
		std::vector<std::string> out;
		for (const Common::U32String &l : room->dialogueChoices())
			out.push_back(l.encode().c_str());
		return out;
	}

	uint8 finale(uint index) const { return room->story().finale[index]; }

	/** The last `count` rooms entered. */
	std::vector<uint16> lastRooms(size_t count) const {
		return std::vector<uint16>(rooms.end() - (long)MIN(count, rooms.size()), rooms.end());
	}

	/** Whether `l` was said since `said` was last cleared. */
	bool wasSaid(const std::string &l) const { return std::find(said.begin(), said.end(), l) != said.end(); }

	/**
	 * The end of the chapter, from the car's arrival, which leaves the hero
	 * with Sushi (entered as 8385), to the end scene: item 13 from the jail
	 * to Sushi, her last topic and the recorder, item 16 with the gangsters,
	 * the nightmare in the seance house, the recordings, the phone call and
	 * the ending at the car.
	 */
	void playFromTheCarToTheEnd() {
		EXPECT_EQ(lastRooms(3), (std::vector<uint16>{8229, 8375, 8385}));
		EXPECT_EQ(finale(kVivevOutside), 1);
		EXPECT_EQ(finale(kItem13State), 1);

		// Out of the hotel Vivev, now at his car, starts his first talk by himself.
		said.clear();
		act(302);
		act(302);
		EXPECT_EQ(lastRooms(2), (std::vector<uint16>{8371, 8222}));
		EXPECT_EQ(said, stageLines({{14, 0}, {14, 1}, {14, 2}, {14, 3}, {14, 4}, {14, 5}, {14, 6}}));
		EXPECT_EQ(finale(kVivevStreetTalkDone), 1);

		// With Vivev out the gangsters talk to the hero in the jail; item 13 now lies there.
		said.clear();
		act(308);
		EXPECT_EQ(rooms.back(), 8200);
		ASSERT_FALSE(said.empty());
		EXPECT_EQ(said.back(), line(0, 12));
		EXPECT_EQ(finale(kGangsterTalkDone), 1);
		act(315);
		EXPECT_EQ(finale(kItem13State), 2);
		act(316);
		EXPECT_EQ(finale(kItem13State), 3);
		EXPECT_TRUE(inventory.contains(13));

		// Item 13 to Sushi, then once out through the passage her last topic opens.
		for (uint16 exit : {302, 306, 304})
			act(exit);
		EXPECT_EQ(lastRooms(3), (std::vector<uint16>{8223, 8370, 8380}));
		act(326, 13);
		EXPECT_FALSE(inventory.contains(13));
		EXPECT_EQ(finale(kSushiItem13Stage), 1);
		for (uint16 exit : {302, 302, 306, 304})
			act(exit);
		EXPECT_EQ(lastRooms(4), (std::vector<uint16>{8371, 8222, 8370, 8380}));
		EXPECT_EQ(finale(kSushiItem13Stage), 2);

		// Her last topic sends the hero out and back in to the recorder on her desk: item 16.
		act(306);
		EXPECT_EQ(menu(), stageLines({{80, 1}, {80, 3}, {80, 4}, {80, 5}}));
		choose(80, 4);
		EXPECT_EQ(finale(kSushiTopic4Done), 1);
		choose(80, 17);
		said.clear();
		choose(80, 21);
		EXPECT_EQ(lastRooms(2), (std::vector<uint16>{8222, 8382}));
		ASSERT_GE(said.size(), 7u);
		EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 7),
		          stageLines({{80, 21}, {90, 21}, {80, 25}, {90, 25}, {80, 26}, {90, 26}, {0, 20}}));
		EXPECT_EQ(said.back(), line(80, 38));
		EXPECT_EQ(finale(kSushiFinalTopicDone), 0);
		EXPECT_EQ(finale(kHouseOutcome), 1);
		EXPECT_TRUE(inventory.contains(16));

		// Item 16 with the gangsters.
		for (uint16 exit : {302, 302, 308})
			act(exit);
		EXPECT_EQ(lastRooms(3), (std::vector<uint16>{8371, 8222, 8200}));
		said.clear();
		act(317, 16);
		ASSERT_FALSE(said.empty());
		EXPECT_EQ(said.front(), line(24, 0));
		EXPECT_EQ(said.back(), line(24, 3));
		EXPECT_EQ(finale(kHouseOutcomeMarks), kGangsterSceneDone);
		EXPECT_TRUE(inventory.contains(16));

		// The seance house now leads into the nightmare; back outside the hero remarks on both scenes.
		for (uint16 exit : {302, 302, 303, 304})
			act(exit);
		EXPECT_EQ(lastRooms(4), (std::vector<uint16>{8223, 8350, 8130, 8090}));
		said.clear();
		act(304);
		EXPECT_EQ(lastRooms(2), (std::vector<uint16>{8422, 8091}));
		EXPECT_EQ(loads.back(), "DATAVH06.001");
		ASSERT_FALSE(said.empty());
		EXPECT_EQ(said.back(), line(40, 5));
		EXPECT_EQ(finale(kHouseOutcomeMarks), kGangsterSceneDone | kNightmareOver);

		// The recordings to Sushi; the phone call follows, then Vivev's last talk at the car, its
		// departure, the film and his last line over the black street.
		for (uint16 exit : {302, 302, 302, 306, 304})
			act(exit);
		EXPECT_EQ(lastRooms(5), (std::vector<uint16>{8131, 8350, 8220, 8370, 8380}));
		said.clear();
		act(325, 16);
		EXPECT_FALSE(inventory.contains(16));
		EXPECT_EQ(lastRooms(4), (std::vector<uint16>{8380, 8222, 8383, 8222}));
		EXPECT_EQ(finale(kRecordingsDelivered), 2);
		EXPECT_EQ(finale(kPhoneCallDone), 2);
		ASSERT_GE(said.size(), 14u);
		EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 7),
		          stageLines({{83, 0}, {93, 0}, {83, 3}, {93, 3}, {83, 4}, {93, 4}, {0, 20}}));
		EXPECT_TRUE(wasSaid(line(83, 17)));
		EXPECT_EQ(std::vector<std::string>(said.end() - 8, said.end()),
		          stageLines({{93, 25}, {14, 9}, {14, 10}, {14, 11}, {14, 12}, {14, 13}, {14, 14}, {40, 3}}));
		EXPECT_EQ(loads.back(), "DATAVH09.001");
		const auto *street = dynamic_cast<const Dashwick::Scene8220 *>(room.get());
		ASSERT_NE(street, nullptr);
		EXPECT_TRUE(street->screenBlack());
		ASSERT_EQ(room->nextRoom, 9020);

		// The end scene takes over with the narrator's first closing line.
		const DashwickRoom *record = findDashwickRoom(room->nextRoom);
		ASSERT_NE(record, nullptr);
		std::unique_ptr<DashwickScene> end(
		    createDashwickRoomScene(*record, audio, inventory, strings, kDashwickFullGame));
		ASSERT_TRUE(end && end->load(9020));
		end->start(now);
		end->update(now += 20, 0, false);
		EXPECT_EQ(static_cast<Dashwick::Scene9020 &>(*end).phase(), 0);
		EXPECT_EQ(std::string(end->subtitle().encode().c_str()), DashwickPresentationFixtures::lineText(7, 0));
	}
};

/** The same walk with the restored-content option off and on. */
class DashwickChapter6RestoredWalkthroughTest : public DashwickChapter6WalkthroughTest,
                                                public testing::WithParamInterface<bool> {
protected:
	void SetUp() override {
		DashwickChapter6WalkthroughTest::SetUp();
		restoredContent = GetParam();
	}
};

TEST_P(DashwickChapter6RestoredWalkthroughTest, FromTheSeanceHouseToTheEndScene) {
	ASSERT_TRUE(inventory.contains(9)); // Rutger's pipe comes from the earlier chapters

	// The chapter opens with Dorita's greeting and her menu; the first seance.
	startChapter(8100);
	settle();
	EXPECT_EQ(said, stageLines({{90, 0}, {80, 1}, {90, 1}, {80, 2}, {90, 2}, {80, 4}}));
	EXPECT_EQ(menu(), stageLines({{80, 5}, {80, 7}, {80, 8}, {80, 10}}));
	choose(80, 5);
	EXPECT_EQ(finale(kSeanceAsked), 1);
	EXPECT_EQ(menu(), stageLines({{80, 12}, {80, 13}, {80, 14}, {80, 15}, {80, 24}}));
	said.clear();
	choose(80, 15);
	EXPECT_EQ(said, stageLines({{80, 15}, {90, 15}, {90, 17}}));
	EXPECT_EQ(loads, std::vector<std::string>{"DATAVH01.001"});
	EXPECT_EQ(finale(kSeanceStage), 1);
	EXPECT_EQ(menu(), stageLines({{80, 12}, {80, 13}, {80, 14}, {80, 24}}));

	// Leaving before the seances are over meets Gina, who sends the hero out to the street.
	choose(80, 24);
	choose(80, 7);
	EXPECT_EQ(rooms.back(), 8420);
	EXPECT_EQ(finale(kLeftSeanceHouse), 1);
	EXPECT_EQ(menu(), stageLines({{40, 14}, {40, 17}}));
	choose(40, 17);
	EXPECT_EQ(rooms.back(), 8091);
	EXPECT_EQ(finale(kGinaMet), 1);
	saveAndLoadBack(); // the first place the player can save in

	// Through the street, the map and the square to Rutger's place, where he hints at his pipe.
	for (uint16 exit : {302, 302, 302, 304, 304})
		act(exit);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 6, rooms.end()),
	          (std::vector<uint16>{8131, 8350, 8220, 8180, 8240, 8230}));
	EXPECT_EQ(finale(kRoom8240Visited), 1);
	EXPECT_EQ(finale(kRutgerMet), 1);
	EXPECT_EQ(menu(), stageLines({{80, 6}, {80, 7}, {80, 8}, {80, 11}, {80, 13}}));
	choose(80, 8);
	EXPECT_EQ(finale(kRutgerPipeHint), 1);
	choose(80, 13);
	EXPECT_EQ(rooms.back(), 8242);

	// The pipe at his door: he smokes it and the second seance follows in the house.
	said.clear();
	act(318, 9);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{8231, 8102}));
	EXPECT_FALSE(inventory.contains(9));
	EXPECT_EQ(said.back(), line(90, 20));
	EXPECT_EQ(loads.back(), "DATAVH02.001");
	EXPECT_EQ(finale(kSeanceStage), 2);
	EXPECT_EQ(menu(), stageLines({{80, 6}, {80, 7}, {80, 8}, {80, 10}}));

	// Back to Gina, then Rutger's second hint runs on into his last topic: his film and the pods.
	said.clear();
	choose(80, 7);
	EXPECT_EQ(rooms.back(), 8420);
	EXPECT_EQ(said.back(), line(40, 12));
	EXPECT_EQ(finale(kGinaSeanceLineSaid), 1);
	choose(40, 17);
	EXPECT_EQ(rooms.back(), 8091);
	for (uint16 exit : {302, 302, 302, 304, 304, 306})
		act(exit);
	EXPECT_EQ(rooms.back(), 8230);
	EXPECT_EQ(menu(), stageLines({{80, 6}, {80, 7}, {80, 10}, {80, 11}, {80, 13}}));
	choose(80, 10);
	EXPECT_EQ(rooms.back(), 8242);
	EXPECT_EQ(finale(kRutgerSecondHint), 1);
	EXPECT_EQ(finale(kRutgerFinalTopic), 0);
	EXPECT_EQ(finale(kItem19Findable), 1);
	EXPECT_TRUE(inventory.contains(20));

	// The pods make item 19 findable in the yard's container.
	for (uint16 exit : {302, 302, 308, 305})
		act(exit);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 4, rooms.end()), (std::vector<uint16>{8181, 8221, 8200, 8210}));
	act(304);
	EXPECT_TRUE(inventory.contains(19));
	combine(19, 20);
	EXPECT_EQ(inventory.finaleStates[kItem19CombineTried], 1);
	EXPECT_FALSE(inventory.contains(10));

	// The passage's first visit leads on to Sushi.
	for (uint16 exit : {302, 302, 306})
		act(exit);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{8370, 8380}));
	EXPECT_EQ(finale(kRoom8370IntroDone), 1);

	// Back in the passage item 19 is shown at its spot; then 19 and 20 give item 10.
	act(302);
	EXPECT_EQ(rooms.back(), 8371);
	said.clear();
	act(323, 19);
	EXPECT_EQ(said, stageLines({{19, 1}, {19, 2}, {19, 3}, {19, 4}}));
	EXPECT_EQ(inventory.finaleStates[kItem19Stage], 1);
	combine(19, 20);
	EXPECT_TRUE(inventory.contains(10));
	EXPECT_EQ(inventory.finaleStates[kItem19Stage], 2);
	EXPECT_EQ(inventory.finaleStates[kItem20Combined], 1);

	// Item 10 at Rutger's door: he sows the seeds, calls on the hero in the street, and the third seance
	// runs on into Dorita's close-up.
	for (uint16 exit : {302, 304, 304})
		act(exit);
	EXPECT_EQ(rooms.back(), 8240);
	const size_t beforeSeeds = rooms.size();
	act(319, 10);
	EXPECT_EQ(std::vector<uint16>(rooms.begin() + (long)beforeSeeds, rooms.end()),
	          (std::vector<uint16>{8232, 8182, 8243, 8103}));
	EXPECT_FALSE(inventory.contains(10));
	EXPECT_EQ(finale(kRutgerGreeting), 2);
	EXPECT_EQ(finale(kSeanceStage), 3);
	EXPECT_EQ(loads.back(), "DATAVH03.001");
	EXPECT_EQ(menu(), stageLines({{80, 31}, {80, 32}}));

	// The close-up: each question opens the next; the last ends in the big seance film and the confession.
	choose(80, 32);
	EXPECT_EQ(menu(), stageLines({{80, 31}, {80, 33}}));
	choose(80, 33);
	EXPECT_EQ(menu(), stageLines({{80, 31}, {80, 34}}));
	said.clear();
	choose(80, 34);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{8421, 8091}));
	EXPECT_EQ(std::vector<std::string>(loads.end() - 3, loads.end()),
	          (std::vector<std::string>{"DATAVH04.001", "DATAVH05.001", "DATAVH08.001"}));
	EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 2), stageLines({{80, 34}, {90, 35}}));
	EXPECT_EQ(finale(kSeanceFilmSeen), 1);
	EXPECT_EQ(finale(kWorkshopStage), 1);

	// Saturn's hint in the workshop opens the town house on the map.
	for (uint16 exit : {302, 302, 302, 304, 304, 304})
		act(exit);
	EXPECT_EQ(rooms.back(), 8300);
	act(324);
	EXPECT_EQ(finale(kSaturnMet), 1);
	EXPECT_EQ(menu(), stageLines({{81, 4}, {81, 5}, {81, 6}, {81, 10}}));
	choose(81, 6);
	EXPECT_EQ(finale(kSaturnHint), 1);
	EXPECT_EQ(menu(), stageLines({{81, 4}, {81, 5}, {81, 10}}));
	choose(81, 10);
	said.clear();
	for (uint16 exit : {302, 302, 302, 302, 305})
		act(exit);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 5, rooms.end()),
	          (std::vector<uint16>{8241, 8181, 8221, 8350, 8400}));
	EXPECT_EQ(said.front(), line(5, 0));
	EXPECT_EQ(finale(kSaturnHint), 2);

	// Item 21 from the passage opens the town house's door onto its inner room.
	for (uint16 exit : {302, 302, 306})
		act(exit);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 3, rooms.end()), (std::vector<uint16>{8350, 8220, 8370}));
	act(312);
	EXPECT_TRUE(inventory.contains(21));
	EXPECT_EQ(finale(kRoom8370Item21Taken), 1);
	for (uint16 exit : {302, 302, 305})
		act(exit);
	EXPECT_EQ(rooms.back(), 8400);
	act(316, 21);
	EXPECT_EQ(rooms.back(), 8410);
	EXPECT_EQ(finale(kRoom8400DoorOpen), 1);

	// Item 14 lies at the search spot before the house; Sushi takes it in her room, after her talk
	// about the seance.
	act(302);
	EXPECT_EQ(rooms.back(), 8401);
	act(309);
	EXPECT_TRUE(inventory.contains(14));
	EXPECT_EQ(finale(kRoom8400ItemTaken), 1);
	for (uint16 exit : {302, 302, 306, 304})
		act(exit);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 4, rooms.end()), (std::vector<uint16>{8350, 8220, 8370, 8380}));
	EXPECT_EQ(finale(kSushiSeanceTalkDone), 1);
	said.clear();
	act(324, 14);
	EXPECT_FALSE(inventory.contains(14));
	EXPECT_EQ(finale(kRoom8380Progress), 1);
	EXPECT_EQ(finale(kSushiTopic27Done), 1);
	EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 2), stageLines({{40, 0}, {50, 0}}));

	// Out through the square to the road: the next time the passage is entered its resident sends the
	// hero back to Sushi by another way, where she asks him to look in the town house again.
	for (uint16 exit : {302, 302})
		act(exit);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{8371, 8222}));
	EXPECT_EQ(finale(kRoom8380Progress), 1);
	act(304);
	EXPECT_EQ(rooms.back(), 8180);
	EXPECT_EQ(finale(kRoom8380Progress), 2);
	said.clear();
	for (uint16 exit : {302, 306})
		act(exit);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 3, rooms.end()), (std::vector<uint16>{8221, 8370, 8384}));
	EXPECT_EQ(finale(kRoom8380Progress), 3);
	EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 2), stageLines({{0, 2}, {0, 3}}));
	EXPECT_EQ(std::vector<std::string>(said.end() - 2, said.end()), stageLines({{40, 13}, {50, 13}}));

	// Now the inner room lets the hero take item 15.
	for (uint16 exit : {302, 302, 302, 305, 306})
		act(exit);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 5, rooms.end()),
	          (std::vector<uint16>{8371, 8222, 8350, 8400, 8410}));
	said.clear();
	act(304);
	EXPECT_TRUE(inventory.contains(15));
	EXPECT_EQ(finale(kRoom8410Progress), 2);
	EXPECT_EQ(said, stageLines({{2, 2}, {3, 1}, {3, 2}}));

	// Leaving with it, the hero hides and watches the visitors come to the house; from the map he
	// goes back to overhear them once more.
	said.clear();
	act(302);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{8402, 8350}));
	EXPECT_EQ(said.front(), line(20, 0));
	EXPECT_EQ(said.back(), line(20, 13));
	said.clear();
	act(305);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{8403, 8350}));
	EXPECT_EQ(said, stageLines({{5, 1}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}));
	EXPECT_EQ(finale(kRoom8400OverheardRound), 1);

	// The steam lever in the boiler room starts the yard's scene, which shows item 12 at the gap.
	for (uint16 exit : {306, 304})
		act(exit);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{8265, 8263}));
	act(306);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{8262, 8264}));
	EXPECT_EQ(finale(kRoom8260Stage), 1);
	act(302);
	EXPECT_EQ(rooms.back(), 8261);
	said.clear();
	act(310);
	EXPECT_TRUE(inventory.contains(12));
	EXPECT_EQ(finale(kRoom8260Stage), 3);
	EXPECT_EQ(said, stageLines({{14, 0}, {15, 0}, {15, 1}}));

	// Item 12 to Vivev at the seance house: he sends the hero up to hotspot 9 of the passage for
	// item 11, takes it, goes off to fetch the car and comes back with it to the square.
	for (uint16 exit : {316, 303, 304})
		act(exit);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 3, rooms.end()), (std::vector<uint16>{8350, 8130, 8090}));
	size_t beforeChain = rooms.size();
	act(325, 12);
	EXPECT_FALSE(inventory.contains(12));
	std::vector<uint16> chain = {8093, 8132, 8094, 8374, 8229, 8375, 8385};
	if (restoredContent) {
		// Vivev waits at the door while the hero climbs for item 11 himself and brings it.
		EXPECT_EQ(rooms.size(), beforeChain);
		EXPECT_EQ(finale(kVivevWaiting), 1);
		EXPECT_EQ(finale(kWorkshopStage), 1);
		for (uint16 exit : {302, 302, 302, 306})
			act(exit);
		EXPECT_EQ(std::vector<uint16>(rooms.end() - 4, rooms.end()), (std::vector<uint16>{8131, 8350, 8220, 8370}));
		said.clear();
		act(318);
		EXPECT_EQ(said, stageLines({{31, 1}, {15, 2}}));
		EXPECT_TRUE(inventory.contains(11));
		for (uint16 exit : {320, 302, 302, 303, 304})
			act(exit);
		EXPECT_EQ(std::vector<uint16>(rooms.end() - 4, rooms.end()), (std::vector<uint16>{8222, 8350, 8130, 8090}));
		beforeChain = rooms.size();
		act(328, 11);
	} else {
		chain.insert(chain.begin(), 8373);
	}
	EXPECT_FALSE(inventory.contains(11));
	EXPECT_EQ(std::vector<uint16>(rooms.begin() + (long)beforeChain, rooms.end()), chain);
	EXPECT_EQ(finale(kRoom8370Hotspot9Stage), 2);
	EXPECT_EQ(finale(kVivevWaiting), 0);
	EXPECT_EQ(finale(kWorkshopStage), 2);
	EXPECT_EQ(finale(kVivevOutside), 1);
	EXPECT_EQ(finale(kItem13State), 1);
	EXPECT_EQ(said.back(), line(92, 18));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 5, 6, 7, 8, 20, 19, 21, 15}));

	playFromTheCarToTheEnd();
}

INSTANTIATE_TEST_SUITE_P(RestoredContent, DashwickChapter6RestoredWalkthroughTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "On" : "Off"; });

TEST_F(DashwickChapter6WalkthroughTest, FromTheCarsArrivalToTheEndScene) {
	// The story and the inventory that the route of the test above sets by the car's arrival (item 9
	// given away; items 15, 19, 20 and 21 carried); that test plays on with the same method once its
	// route reaches the car.
	DashwickRoomStory story;
	const std::pair<uint, uint8> atTheCar[] = {
	    {kLeftSeanceHouse, 1},   {kSeanceAsked, 1},           {kSeanceStage, 3},
	    {kSeanceFilmSeen, 1},    {kVivevOutside, 1},          {kWorkshopStage, 2},
	    {kRoom8410Progress, 2},  {kSaturnHint, 2},            {kNewsHeard, 4},
	    {kItem19Findable, 1},    {kRoom8220MusicPlayed, 1},   {kSushiMet, 1},
	    {kRoom8380Progress, 3},  {kRutgerMet, 1},             {kRutgerPipeHint, 1},
	    {kRutgerSecondHint, 1},  {kRutgerGreeting, 2},        {kRoom8240Visited, 1},
	    {kRoom8260Stage, 3},     {kSaturnMet, 1},             {kRoom8370IntroDone, 1},
	    {kRoom8370Hotspot9Stage, 2}, {kRoom8370Item21Taken, 1}, {kSushiSeanceTalkDone, 1},
	    {kSushiTopic27Done, 1},  {kRoom8400Visited, 1},       {kRoom8400DoorOpen, 1},
	    {kRoom8400ItemTaken, 1}, {kRoom8400OverheardRound, 1}, {kRoom8410Visited, 1},
	    {kGinaMet, 1},           {kGinaSeanceLineSaid, 1},
	};
	for (const auto &b : atTheCar)
		story.finale[b.first] = b.second;
	inventory.remove(9);
	for (uint8 item : {20, 19, 21, 15})
		inventory.add(item, false);
	inventory.finaleStates[kItem19Stage] = 2;
	inventory.finaleStates[kItem19CombineTried] = 1;
	inventory.finaleStates[kItem20Combined] = 1;

	startChapter(8229, story);
	settle();
	playFromTheCarToTheEnd();
}

} // namespace
} // namespace Velmora
