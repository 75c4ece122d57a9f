// The resources of Boris's room, the fireflies, the map, the lightning, the
// flower, the lighthouse, the closing scenes and the credits, small and
// synthetic.

#include "story_fixtures.h"

#include <string>

namespace TovikFixtures {

namespace {

/** Room resources copied from the standard room: palette, picture, areas, mask, texts. */
void copyRoom(TableFileBuilder &game, std::initializer_list<int> ids) {
	const int standard[5] = {kRoomPalette, kRoomPicture, kRoomAreas, kRoomMask, kRoomTextId};
	int i = 0;
	for (int id : ids) {
		if (id)
			game.resource(id, game.resources.at(standard[i]).data);
		i++;
	}
}

/** A bank with an empty frame at each base and a frame table of 1s `count` long after it. */
void emptyBanks(Bytes &bank, std::initializer_list<std::pair<int, int>> banks, int count) {
	for (const auto &b : banks) {
		put(bank, b.first, kEmptyFrame);
		table(bank, b.first + b.second, count, 1);
	}
}

/** Boris's talk: a first group of two questions, and the list below the first one. */
Bytes borisConversation() {
	Bytes out = conversation(3472, 40);
	const Bytes records[] = {
	    {1, 1, 1, 1, 0, 10}, // the list: refilled, one level down
	    {1, 0, 0, 2, 0, 0},  // goodbye
	};
	for (int r = 0; r < 2; r++)
		put(out, 6 * r, records[r]);
	for (int k = 0; k < 5; k++)
		put(out, 30 + 6 * k, Bytes{1, 1, k == 4 ? (byte)0 : (byte)3, 0, 0, 0});
	return out;
}

} // namespace

void addCageParachuteAndProfessor(TableFileBuilder &game);
void addWaterBeachLighthouseAndCredits(TableFileBuilder &game);

void addEndParts(TableFileBuilder &game, int /*edition*/) {
	// Part 68: the vase patches, Boris, the records and the leaving bank.
	copyRoom(game, {1114, 1113, 1116, 1115, 1112});
	game.resource(1109, Bytes(4096, 0));
	{
		Bytes bank(29000, 0);
		std::fill(bank.begin(), bank.begin() + 108, 0x51);
		std::fill(bank.begin() + 108, bank.begin() + 216, 0x52);
		emptyBanks(bank, {{23711, 5134}}, 6);
		game.resource(1111, bank);
	}
	game.resource(1110, borisConversation());
	// Part 69: the four banks and the hero holding out the vase.
	copyRoom(game, {1142, 1141, 1144, 1143, 1140});
	game.resource(1138, Bytes(4096, 0));
	{
		Bytes bank(57200, 0);
		emptyBanks(bank, {{0, 45368}, {45568, 3002}, {48698, 1023}, {49765, 6044}}, 100);
		game.resource(1139, bank);
	}
	// Part 70: the map and its two lighthouses.
	copyRoom(game, {1099, 1098, 1101, 1100, 1097});
	game.resource(1095, Bytes(4096, 0));
	{
		Bytes bank(2145 * 2, 0x61);
		std::fill(bank.begin() + 2145, bank.end(), 0x62);
		game.resource(1096, bank);
	}
	// Part 71: the take frames and the object's patches.
	copyRoom(game, {1135, 1134, 1137, 1136, 1133});
	game.resource(1131, Bytes(4096, 0));
	{
		Bytes bank(5160, 0x71);
		std::fill(bank.begin() + 5100, bank.begin() + 5130, 0x72);
		std::fill(bank.begin() + 5130, bank.end(), 0x73);
		game.resource(1132, bank);
	}
	game.strings.push_back({449, 0, "strange thing"});
	// Part 72: the flower patches and the take frames.
	copyRoom(game, {1106, 1105, 1108, 1107, 1104});
	game.resource(1102, Bytes(4096, 0));
	{
		Bytes bank(5300, 0x81);
		std::fill(bank.begin() + 45, bank.begin() + 90, 0x82);
		game.resource(1103, bank);
	}
	// The scenes of parts 73 and 80, the ship scene and its head bank.
	copyRoom(game, {1180, 1179, 1182, 1181, 1178});
	game.resource(1177, Bytes(1378 * 5, 0x91));
	game.resource(1183, Bytes(64000, 0x0B));
	copyRoom(game, {1187, 1186, 1189, 1188, 1185});
	game.resource(1184, Bytes(11600 + 1932 * 4, 0x92));
	game.resource(1127, game.resources.at(kRoomPalette).data);
	game.resource(1128, Bytes(64000, 0x0C));
	game.resource(1129, game.resources.at(kRoomTextId).data);
	{
		Bytes bank;
		emptyBanks(bank, {{0, 5566}}, 17);
		game.resource(1130, bank);
	}
	addCageParachuteAndProfessor(game);
	addWaterBeachLighthouseAndCredits(game);
}

void addCageParachuteAndProfessor(TableFileBuilder &game) {
	// The hero's beach frames: the standard ones again.
	for (int i = 0; i < 4; i++)
		game.resource(0x182 + i, game.resources.at(0x13D + i).data);
	game.resource(0x186, game.resources.at(0x141).data);
	// Part 76: the door and jump banks after the patches and blocks.
	game.resource(1197, Bytes(64000, 0x0D));
	game.resource(1190, Bytes(4096, 0));
	copyRoom(game, {1194, 1193, 1196, 1195, 1192});
	{
		Bytes bank(10498, 0xA1);
		emptyBanks(bank, {{10498, 5971}, {16487, 15035}}, 27);
		game.resource(1191, bank);
	}
	// Part 77: the cage bank.
	game.resource(1161, Bytes(4096, 0));
	copyRoom(game, {1165, 1164, 1167, 1166, 1163});
	{
		Bytes bank;
		emptyBanks(bank, {{0, 26578}}, 44);
		game.resource(1162, bank);
	}
	// Part 78: the professor's bank, the tables of the background and hero
	// frames, Philip's blocks, and the two banks those tables point into.
	for (int id : {1175, 1176})
		game.resource(id, Bytes(64000, 0x0E));
	copyRoom(game, {1171, 1170, 1172, 0, 1169});
	{
		Bytes bank;
		emptyBanks(bank, {{0, 63538}}, 64);
		table(bank, 0xF8B2, 15, 1);
		table(bank, 0xF8D0, 15, 1);
		put(bank, 0xF8EE, Bytes(169 * 4, 0xA5));
		game.resource(1168, bank);
	}
	game.resource(1173, kEmptyFrame);
	game.resource(1174, kEmptyFrame);
}

void addWaterBeachLighthouseAndCredits(TableFileBuilder &game) {
	const Bytes palette = game.resources.at(kRoomPalette).data;
	std::vector<std::string> lines;
	for (int i = 201; i <= 238; i++)
		lines.push_back("Line " + std::to_string(i));
	const Bytes texts = textBlock(lines);
	// Laura in the water: the scene bank and its reflections, the scroll's frames.
	game.resource(1198, palette);
	game.resource(1199, game.resources.at(kRoomPicture).data);
	game.resource(1200, texts);
	game.resource(1201, Bytes(Tovik::kRoomSize, 0x31));
	{
		Bytes bank;
		emptyBanks(bank, {{0, 63576}}, 88);
		put(bank, 0xF908, Bytes(153 * 5, 0x32));
		game.resource(1202, bank);
		Bytes scroll;
		emptyBanks(scroll, {{0, 0x6DA6}}, 8);
		game.resource(1203, scroll);
	}
	// The beach: banks A-C, then D-G and the words.
	game.resource(1204, game.resources.at(kRoomPicture).data);
	game.resource(1205, texts);
	game.resource(1209, texts);
	{
		Bytes a;
		emptyBanks(a, {{0, 0xF6BA + 2}}, 100);
		game.resource(1206, a);
		Bytes bc;
		emptyBanks(bc, {{0, 0x594C + 2}}, 30);
		table(bc, 0x7FF0 + 2, 17, 2);
		put(bc, 0x5989 + 2, kEmptyFrame);
		game.resource(1207, bc);
		Bytes rest(56000, 0);
		table(rest, 0x3CC9 + 2, 18, 1);
		game.resource(1208, rest);
	}
	// The lighthouse: its room, the keeper, the lamp's tower and flashes.
	copyRoom(game, {1122, 1121, 1124, 1123, 1120});
	game.resource(1117, Bytes(4096, 0));
	game.resource(1119, Bytes(50399 + 43 * 62, 0xB1));
	game.resource(1231, Bytes{6, 'k', 'e', 'e', 'p', 'e', 'r', 5, 't', 'o', 'w', 'e', 'r'});
	game.resource(1118, conversation(1618, 20));
	{
		Bytes tower(47840, 0xB2);
		emptyBanks(tower, {{47840, 2088}}, 8);
		game.resource(1125, tower);
	}
	game.resource(1126, Bytes(285 * 72, 0xB3));
	// The credits: pictures, palettes and fifteen lines a page.
	for (int page = 0; page < 7; page++) {
		game.resource(1210 + 2 * page, Bytes(64000, (byte)(0x40 + page)));
		game.resource(1211 + 2 * page, palette);
		Bytes strings;
		for (int j = 0; j < 15; j++) {
			const std::string line = "Credit " + std::to_string(page) + "-" + std::to_string(j);
			strings.push_back((byte)line.size());
			strings.insert(strings.end(), line.begin(), line.end());
		}
		game.resource(1233 + page, strings);
	}
	// The closing pictures and their strings.
	for (int k = 0; k < 7; k++) {
		game.resource(287 - 2 * k, palette);
		game.resource(288 - 2 * k, Bytes(320 * 100, (byte)(0x50 + k)));
	}
	for (int id = 412; id <= 448; id++)
		game.strings.push_back({(uint16)id, 0, "Closing words of line " + std::to_string(id) + " here"});
}

void usePhilipScene(TableFileBuilder &game) {
	// The scene reads resources 2-8, which the standard game uses for its room.
	const Bytes palette = game.resources.at(kRoomPalette).data;
	const Bytes picture = game.resources.at(kRoomPicture).data;
	const Bytes areas = game.resources.at(kRoomAreas).data;
	const Bytes mask = game.resources.at(kRoomMask).data;
	const Bytes texts = game.resources.at(kRoomTextId).data;
	game.resource(6, palette);
	game.resource(5, picture);
	game.resource(8, areas);
	game.resource(7, mask);
	game.resource(4, texts);
	Bytes bank;
	emptyBanks(bank, {{0, 24173}}, 41);
	game.resource(2, bank);
	game.resource(3, Bytes(1, 0));
}

} // namespace TovikFixtures
