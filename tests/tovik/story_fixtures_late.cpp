// The resources of the intro, the logo, the Margaret scenes, the rooms of
// parts 32-37 and 50 and the maze, small and synthetic.

#include "story_fixtures.h"

namespace TovikFixtures {

/** A run-length frame of one row: `count` pixels of `color` at (x, y). */
Bytes rowFrame(int x, int y, int count, uint8 color) {
	Bytes out;
	putLE16(out, (uint32)y);
	putLE16(out, 1);
	out.push_back(1);
	out.push_back((byte)x);
	out.push_back((byte)count);
	out.insert(out.end(), (size_t)count, color);
	return out;
}

const Bytes kEmptyFrame = {0, 0, 0, 0};

void put(Bytes &bank, int at, const Bytes &data) {
	if (bank.size() < at + data.size())
		bank.resize(at + data.size(), 0);
	std::copy(data.begin(), data.end(), bank.begin() + at);
}

/** A frame table of `count` words at `at`, every entry `value`. */
void table(Bytes &bank, int at, int count, int value) {
	Bytes words;
	for (int i = 0; i < count; i++)
		putLE16(words, (uint32)value);
	put(bank, at, words);
}

/** A text block of a string resource: the lines as a room text's second block. */
Bytes textBlock(const std::vector<std::string> &lines) {
	Bytes out;
	for (const std::string &line : lines) {
		out.push_back(0xF4);
		const Bytes encoded = encodeRoomString(line);
		out.push_back((byte)encoded.size());
		out.insert(out.end(), encoded.begin(), encoded.end());
	}
	out.push_back(0xF6);
	return out;
}

void addObservatory(TableFileBuilder &game);
void addOldLadysPlace(TableFileBuilder &game);
void addMaze(TableFileBuilder &game);

void addLaterParts(TableFileBuilder &game, int edition) {
	const Bytes palette = game.resources.at(kRoomPalette).data;
	const Bytes picture = game.resources.at(kRoomPicture).data;
	const Bytes areas = game.resources.at(kRoomAreas).data;
	const Bytes mask = game.resources.at(kRoomMask).data;
	const Bytes texts = game.resources.at(kRoomTextId).data;
	auto room = [&](int pal, int img, int box, int msk, int txt) {
		game.resource(pal, palette);
		game.resource(img, picture);
		if (box)
			game.resource(box, areas);
		if (msk)
			game.resource(msk, mask);
		game.resource(txt, texts);
	};
	const Bytes one(1, 0);

	// The intro pictures of both editions.
	for (int id : {289, 291, 293, 295, 297})
		game.resource(id, palette);
	for (int id : {290, 292, 294, 296, 298})
		game.resource(id, Bytes(64000, (byte)(id - 280)));
	game.resource(1249, Bytes(64000, 5));
	if (!game.resources.count(1241)) {
		game.resource(1241, Bytes(48, 30));
		game.resource(1242, Bytes(96, 20));
	}
	for (int id : {308, 309, 310, 314, 315, 316, 1275})
		game.resource(id, cmfSong(Bytes{0x00, 0xFF, 0x2F, 0x00}));
	game.strings.push_back({391, 0, "intro line"});
	game.strings.push_back({392, 0, "intro line one"});

	// The logo scene: animation A with its table at 0x7480, B from 0x74CA
	// with its table at 0xA6C3; every frame is an empty one.
	room(269, 268, 0, 0, 267);
	Bytes logo;
	put(logo, 0, kEmptyFrame);
	table(logo, 0x7480, 40, 1);
	put(logo, 0x74CA, kEmptyFrame);
	table(logo, 0xA6C3, 24, 1);
	game.resource(263, logo);
	for (int id : {264, 265, 266})
		game.resource(id, one);
	Bytes logoMask(206 * 13, 0xFF);
	logoMask[0] = 0xF1;
	logoMask[1] = 0x20;
	game.resource(913, logoMask);
	game.resource(914, Bytes(64000, 3));
	Bytes logoPalette = palette;
	logoPalette[765] = 40;
	logoPalette[766] = 41;
	logoPalette[767] = 42;
	game.resource(915, logoPalette);

	// Margaret: scene picture s is one row of colour 0x60 + s at row 10 + s;
	// her head frames are empty.
	room(154, 153, 156, 155, 152);
	{
		const int scenes = edition == 3 ? 10408 : 10853;
		const int heads = edition == 3 ? 10424 : 10869;
		const int headTable = edition == 3 ? 58170 : 55433;
		Bytes bank;
		Bytes sceneTable;
		int at = 0;
		for (int s = 1; s <= 8; s++) {
			const Bytes frame = rowFrame(0, 10 + s, 4, (uint8)(0x60 + s));
			put(bank, at, frame);
			putLE16(sceneTable, (uint32)at + 1);
			at += (int)frame.size();
		}
		put(bank, scenes, sceneTable);
		put(bank, heads, kEmptyFrame);
		table(bank, headTable, 40, 1);
		game.resource(148, bank);
		for (int id : {149, 150, 151})
			game.resource(id, one);
	}

	// Part 33: Harrison's room, the reaching frames, his frames and hands.
	room(260, 259, 262, 261, 258);
	game.resource(250, Bytes(4096, 0));
	{
		Bytes bank(37183, 0);
		std::fill(bank.begin(), bank.begin() + 2254, 0x55);
		put(bank, 2263, kEmptyFrame);
		table(bank, 21077, 25, 10);
		std::fill(bank.begin() + 21127, bank.begin() + 22567, 0x33);
		std::fill(bank.begin() + 22567, bank.end(), 0x44);
		game.resource(252, bank);
		for (int id : {253, 254, 255, 256})
			game.resource(id, one);
	}
	Bytes dialogue(16000, 0);
	dialogue[0] = 1; // the first question is offered and ends the talk
	dialogue[3] = 1;
	game.resource(251, dialogue);
	game.resource(257, textBlock({"Photo one", "Photo two", "Photo three", "Photo four", "Photo five"}));
	addObservatory(game);
	addOldLadysPlace(game);
	addMaze(game);
	addEndParts(game, edition);
}

void addObservatory(TableFileBuilder &game) {
	const Bytes palette = game.resources.at(kRoomPalette).data;
	const Bytes picture = game.resources.at(kRoomPicture).data;
	game.resource(1145, Bytes(4096, 0));
	for (const auto &id : std::vector<std::pair<int, int>>{{1148, kRoomPalette}, {1147, kRoomPicture},
	                                                         {1150, kRoomAreas}, {1149, kRoomMask}, {1146, kRoomTextId}})
		game.resource(id.first, game.resources.at(id.second).data);
	// The panel: its mask in bands of 20 pixels, value v from x = 20 v.
	game.resource(1151, Bytes(46080, 0x21));
	game.resource(1152, palette);
	Bytes panelMask;
	for (int y = 0; y < 144; y++)
		for (int v = 0; v < 16; v++) {
			panelMask.push_back((byte)v);
			putLE16(panelMask, 20);
		}
	game.resource(1153, panelMask);
	game.resource(1154, Bytes(420, 0x66));
	// The scene frames (their words one byte before where they land) and the girl.
	Bytes scenes;
	put(scenes, 99, kEmptyFrame);
	table(scenes, 0x851E + 1, 13, 100);
	game.resource(1155, scenes);
	std::vector<std::string> lines;
	for (int i = 201; i <= 226; i++)
		lines.push_back("Scene line " + std::to_string(i));
	game.resource(1156, textBlock(lines));
	game.resource(1157, palette);
	game.resource(1158, picture);
	game.resource(1159, palette);
	Bytes girl;
	table(girl, 0, 5, 1);
	put(girl, 10, kEmptyFrame);
	game.resource(1160, girl);
}

/** A conversation whose first question is offered and ends it, with replies "Reply k" at `replyBase`. */
Bytes conversation(int replyBase, int replies) {
	Bytes out(16000, 0);
	out[0] = 1;
	out[3] = 1;
	for (int r = 0; r < replies; r++) {
		const Bytes text = encodeRoomString("Reply " + std::to_string(r));
		const int at = replyBase + 102 * (r + 1);
		out[at] = (byte)text.size();
		std::copy(text.begin(), text.end(), out.begin() + at + 1);
	}
	return out;
}

void addOldLadysPlace(TableFileBuilder &game) {
	const Bytes one(1, 0);
	auto copyRoom = [&](std::initializer_list<int> ids) {
		const int standard[5] = {kRoomPalette, kRoomPicture, kRoomAreas, kRoomMask, kRoomTextId};
		int i = 0;
		for (int id : ids)
			game.resource(id, game.resources.at(standard[i++]).data);
	};
	copyRoom({343, 342, 345, 344, 341});
	copyRoom({935, 934, 937, 936, 933});
	game.resource(336, Bytes(4096, 0));
	game.resource(335, Bytes(4096, 0));
	// The old lady's bank from byte 23040: frames, the hero's pick-up, her idle frames.
	Bytes lady(60597 - 23040, 0);
	put(lady, 0, kEmptyFrame);
	table(lady, 30376, 31, 1);
	std::fill(lady.begin() + (53505 - 23040), lady.begin() + (57447 - 23040), 0x77);
	std::fill(lady.begin() + (57447 - 23040), lady.end(), 0x78);
	game.resource(337, lady);
	for (int id : {338, 339, 340, 988, 989})
		game.resource(id, one);
	Bytes laura;
	put(laura, 0, kEmptyFrame);
	table(laura, 40622, 57, 1);
	put(laura, 63776 - 23040, Bytes(48, 33));
	game.resource(987, laura);
	game.resource(990, Bytes(4000, 0x79));
	game.resource(985, conversation(433, 5));
	game.resource(986, conversation(1120, 5));
	// Parts 36 and 37: the pen and object 32, and part 50.
	copyRoom({21, 20, 23, 22, 19});
	copyRoom({13, 12, 15, 14, 11});
	copyRoom({1092, 1091, 1094, 1093, 1090});
	for (int id : {16, 9, 1089})
		game.resource(id, Bytes(4096, 0));
	Bytes pen(3346, 0x12);
	std::fill(pen.begin(), pen.begin() + 7, 0x10);
	std::fill(pen.begin() + 7, pen.begin() + 14, 0x11);
	game.resource(17, pen);
	game.resource(18, one);
	game.resource(10, Bytes(3100, 0x13));
}

void addMaze(TableFileBuilder &game) {
	const int standard[5] = {kRoomTextId, kRoomPicture, kRoomPalette, kRoomMask, kRoomAreas};
	auto room = [&](int actions, int texts) {
		game.resource(actions, Bytes(4096, 0));
		for (int i = 0; i < 5; i++)
			game.resource(texts + i, game.resources.at(standard[i]).data);
	};
	for (int k = 51; k <= 54; k++)
		room(998 + 6 * (k - 51), 999 + 6 * (k - 51));
	for (int k = 56; k <= 66; k++)
		room(1023 + 6 * (k - 56), 1024 + 6 * (k - 56));
	room(1022, 993);
	game.resource(991, Bytes(4096, 0));
	// The flames: a base block, then frames 0-9 of value 0x40 + frame with a
	// transparent and a "value 1" pixel.
	Bytes flames(551 * 11, 0x3F);
	for (int f = 0; f < 10; f++) {
		std::fill(flames.begin() + 551 * (f + 1), flames.begin() + 551 * (f + 2), (byte)(0x40 + f));
		flames[551 * (f + 1)] = 0;
		flames[551 * (f + 1) + 1] = 1;
	}
	game.resource(992, flames);
}

} // namespace TovikFixtures
