/*
 * A parameterized test builds files and folders in a temporary directory for each case. It then
 * checks that detectAll returns the expected game ids in table order and that detect returns the
 * first of them, or null. A separate test checks that findPathIgnoringCase returns the spelling
 * found on disk and returns an empty path for ".." or absolute paths.
 */
#include <gtest/gtest.h>

#include "detector.h"
#include "support/tempdir.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Launcher::Detector;
using Launcher::GameDetectionEntry;

// Fills a detection entry with English/DOS defaults and copies the key files into the first slots;
// the remaining slots stay null.
GameDetectionEntry entry(const char *engineId, const char *gameId, std::vector<const char *> keyFiles) {
	GameDetectionEntry e = {engineId, gameId, "", gameId, Common::EN_ANY, Common::kPlatformDOS, 0, "",
	                        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
	                        {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}};
	for (size_t i = 0; i < keyFiles.size(); i++)
		e.keyFiles[i] = keyFiles[i];
	return e;
}

// "flat" and "shared" need the same name with different case under two engines, and "deep" needs a
// file inside a subfolder. The cases expect "nothing", which has no key files, never to be found,
// not even in an empty folder.
const GameDetectionEntry kTable[] = {
	entry("alpha", "deep", {"DATA/MAIN.DAT", "INTRO.VID"}),
	entry("alpha", "flat", {"MAIN.DAT"}),
	entry("beta", "shared", {"main.dat"}),
	entry("beta", "nothing", {}),
};

struct DetectCase {
	const char *name;
	std::vector<std::string> files;
	/** Game ids detectAll() finds, in order; detect() must give the first. */
	std::vector<std::string> games;
};

// Lets gtest print a case by its name when it reports a failure, instead of dumping its bytes.
void PrintTo(const DetectCase &c, std::ostream *os) {
	*os << c.name;
}

class DetectorTest : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectorTest, FindsTheEntriesWhoseKeyFilesAllExist) {
	const DetectCase &c = GetParam();
	TestSupport::TempDir dir;
	for (const std::string &file : c.files) {
		// A trailing slash marks an entry to create as a folder rather than as a file.
		if (file.back() == '/')
			std::filesystem::create_directories(dir.path() / file);
		else
			dir.write(file, "x");
	}

	Detector detector(kTable, std::size(kTable));
	std::vector<std::string> found;
	for (const GameDetectionEntry *e : detector.detectAll(dir.path()))
		found.push_back(e->gameId);
	EXPECT_EQ(found, c.games);

	const GameDetectionEntry *first = detector.detect(dir.path());
	if (c.games.empty()) {
		EXPECT_EQ(first, nullptr);
	} else {
		ASSERT_NE(first, nullptr);
		EXPECT_EQ(std::string(first->gameId), c.games.front());
	}
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DetectorTest,
    testing::Values(DetectCase{"case differs in every component", {"data/Main.Dat", "intro.vid"}, {"deep"}},
                    DetectCase{"one key file missing", {"DATA/MAIN.DAT"}, {}},
                    DetectCase{"first entry in table order wins", {"Main.dat"}, {"flat", "shared"}},
                    DetectCase{"both shapes present", {"main.dat", "data/main.dat", "INTRO.VID"},
                               {"deep", "flat", "shared"}},
                    DetectCase{"a folder does not stand in for a file", {"MAIN.DAT/"}, {}},
                    DetectCase{"empty folder", {}, {}}),
    [](const testing::TestParamInfo<DetectCase> &info) {
	    // gtest test names allow only letters, digits and underscores, so "one key file missing"
	    // becomes "one_key_file_missing".
	    std::string name = info.param.name;
	    for (char &ch : name)
		    if (!isalnum((unsigned char)ch))
			    ch = '_';
	    return name;
    });

TEST(FindPathIgnoringCaseTest, ReturnsTheSpellingOnDiskAndRefusesEscapes) {
	TestSupport::TempDir dir;
	dir.write("Sub/File.TXT", "x");
	EXPECT_EQ(Launcher::findPathIgnoringCase(dir.path(), "SUB/file.txt"), dir.path() / "Sub" / "File.TXT");
	// Refused even though the path it spells would reach an existing file.
	EXPECT_TRUE(Launcher::findPathIgnoringCase(dir.path(), "sub/../Sub/File.TXT").empty());
	EXPECT_TRUE(Launcher::findPathIgnoringCase(dir.path(), "/Sub/File.TXT").empty());
	EXPECT_TRUE(Launcher::findPathIgnoringCase(dir.path(), "sub/missing").empty());
}

} // namespace
