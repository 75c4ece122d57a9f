// The plug-in from the launcher: a small game folder is detected, the engine
// opens its archives headless, loads its start-up resources, shows its main
// menu, and a new game enters the first module and runs its scripts.

#include "fixtures.h"
#include "script_assembler.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace BrimlockTest;

namespace {

std::string run(const std::string &command) {
	std::string output;
	FILE *pipe = popen((command + " 2>&1").c_str(), "r");
	if (!pipe)
		return output;
	char buffer[512];
	while (fgets(buffer, sizeof(buffer), pipe))
		output += buffer;
	pclose(pipe);
	return output;
}

/** The three archives and the directory: fonts and panels where the built-in directory puts them. */
void writeGame(const TestSupport::TempDir &home) {
	std::vector<KroEntry> graphics(1334, KroEntry{bytesOf("dummy"), false});
	const Bytes font = buildFont('A', std::vector<GlyphSpec>(26, {3, 5, 0, 4, 4, Bytes(15, 2)}));
	graphics[1317] = {font, true};
	graphics[1318] = {font, false};
	graphics[1315] = {buildCursorAnimation(), true};
	// Module 2: its program, and its entry scene, whose script 1 reaches an opcode this build lacks.
	using namespace Op;
	graphics[1138] = {buildScriptProgram({Code().add(setGlobal(1, k(1))).add(stopSelf(0))}), true};
	graphics[1139] = {buildScriptProgram({Code().add(unary(0x03, k(1))).add(stopSelf(0)), Code().add(unary(0x83, k(9))).add(stopSelf(1))}),
	                  false};
	for (int panel = 0; panel < 14; panel++)
		graphics[1320 + panel] = {buildAnimation({{0, {{1, 0, {{0, 0}}}}}}, {{2, 2, encodeCel(2, 2, Bytes(4, 3))}}, {}),
		                          false};
	std::vector<TextSpec> texts;
	for (const char *key : {"M_RETG", "M_NEWG", "M_LOADG", "M_SAVEG", "M_OPT", "EXIT_G", "MAINM", "T_WARN",
	                        "DO_NEW", "DO_QUIT", "OK", "CANCEL"})
		texts.push_back({key, false, 0, {{std::string(key)}}});
	home.write("game/KSVGA.KRO", buildKro(graphics));
	home.write("game/KSOUND.KRO", buildKro({}));
	home.write("game/E_KLANG.KRO", buildKro({{buildText(texts, "XSPEECH"), true}}));
	home.write("game/E_KLANG.BIN", buildScrambledDirectory({{"E_TELTXT", 0}}, 0xA5));
}

} // namespace

TEST(BrimlockLaunch, StartsHeadlessAndANewGameEntersTheFirstModule) {
	TestSupport::TempDir home;
	writeGame(home);
	const std::string common = std::string(QUARNEL_TEST_EXECUTABLE) + " --config '" + (home.path() / "q.ini").string() +
	                           "' --plugins '" + QUARNEL_TEST_PLUGIN_DIR + "' ";
	const std::string detected = run(common + "--detect '" + (home.path() / "game").string() + "'");
	EXPECT_NE(detected.find("brimlock"), std::string::npos) << detected;

	const std::string output = run(common + "--headless --savepath '" + (home.path() / "saves").string() +
	                               "' --engine brimlock --gameid brimlock --frames 5 '" +
	                               (home.path() / "game").string() + "'");
	EXPECT_EQ(output.find("KroArchive"), std::string::npos) << output;
	EXPECT_EQ(output.find("ResourceManager"), std::string::npos) << output;

	// New game, then OK in the message box: module 2's entry scene runs its script, which asks for a missing one.
	home.write("input.txt", std::string("200 click 267 227\n300 click 187 387\n"));
	const std::string newGame = run(common + "--headless --savepath '" + (home.path() / "saves").string() +
	                                "' --input '" + (home.path() / "input.txt").string() +
	                                "' --engine brimlock --gameid brimlock --frames 200 '" +
	                                (home.path() / "game").string() + "'");
	EXPECT_NE(newGame.find("module script 9 does not exist"), std::string::npos) << newGame;
	EXPECT_EQ(newGame.find("ResourceManager"), std::string::npos) << newGame;

	// The start-up movies are found in the game's video folder and in the language's own, in any case.
	const Bytes movie = buildMux(4, 2, 0, 0, {{muxVideoChunk(Bytes(8, 1), nullptr, false), {5, {}}}});
	home.write("game/VIDEO/Sintro.mux", movie);
	home.write("game/E_Video/Secredits.mux", movie);
	const std::string movies = run(common + "--headless --savepath '" + (home.path() / "saves").string() +
	                               "' --engine brimlock --gameid brimlock --frames 5 '" +
	                               (home.path() / "game").string() + "'");
	EXPECT_EQ(movies.find("Video 'Sintro.mux' not found"), std::string::npos) << movies;
	EXPECT_EQ(movies.find("Video 'Scredits.mux' not found"), std::string::npos) << movies;
	EXPECT_NE(movies.find("Video 'Stitre.mux' not found"), std::string::npos) << movies;

	// A save slot that loads nothing leaves the main menu, without the start-up movies.
	const std::string fromSave = run(common + "--headless --savepath '" + (home.path() / "saves").string() +
	                                 "' --save-slot 5 --engine brimlock --gameid brimlock --frames 5 '" +
	                                 (home.path() / "game").string() + "'");
	EXPECT_EQ(fromSave.find("Sintro.mux"), std::string::npos) << fromSave;
	EXPECT_EQ(fromSave.find("fatal"), std::string::npos) << fromSave;
}
