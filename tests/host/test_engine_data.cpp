/*
 * Tests load_engine_data against ZIP files built on the fly with the system zip command, and every
 * test is skipped when zip is missing. Each file holds an olm subtree with version.dat and data
 * files, plus an unrelated other subtree. A successful load is expected to register an archive
 * named data in SearchMan that exposes only olm, with the prefix stripped and names matched
 * without regard to case. The file is found either through a directory added to SearchMan or
 * through the engine data paths, and failures are checked by their exact message. TearDown removes
 * both archives, clears the data paths and the log sink, so each test starts without them.
 */
#include <gtest/gtest.h>

#include "common/archive.h"
#include "common/engine-data.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/textconsole.h"
#include "common/ustr.h"
#include "support/tempdir.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

using Common::Path;
using Common::U32String;
using TestSupport::TempDir;

namespace {

// Drops every log line, keeping the warnings of expected failures out of the test output.
void quiet(const char *) {}

// Common::File looks the name up through SearchMan, so this shows what the registered archives
// expose. A name that is not found gives the marker "<missing>".
std::string readMember(const char *name) {
	Common::File file;
	if (!file.open(Path(name)))
		return "<missing>";
	std::string out((size_t)file.size(), '\0');
	file.read(out.data(), (uint32)out.size());
	return out;
}

class EngineDataTest : public testing::Test {
protected:
	void SetUp() override {
		Common::setLogSink(quiet);
		_zipAvailable = std::system("zip -v >/dev/null 2>&1") == 0;
		if (!_zipAvailable)
			GTEST_SKIP() << "the zip command is not available";
	}
	void TearDown() override {
		SearchMan.remove(Common::kEngineDataArchiveName);
		SearchMan.remove("engine-data-files");
		Common::setEngineDataPaths(Common::Array<Path>());
		Common::setLogSink(nullptr);
	}

	/** Zips the tree under `source` into `<_files>/<name>`; a null version writes no version.dat. */
	void makeDataFile(const char *name, const char *version) {
		TempDir source;
		if (version)
			source.write("olm/version.dat", version);
		source.write("olm/data/cinema/Intro.txt", "intro");
		source.write("olm/data/patch.bin", "patch");
		source.write("other/ignored.txt", "not exposed");
		// The archive is built from inside source, so its paths start at olm/ and other/; -X
		// leaves out extra file attributes and -r recurses.
		const std::string command = "cd '" + source.str() + "' && zip -q -X -r '" + (_files.path() / name).string() + "' .";
		ASSERT_EQ(std::system(command.c_str()), 0);
	}

	void addFilesToSearchMan() {
		// The two trailing arguments are priority 0 and depth 1, so wendle.dat is found at the top
		// of the temp folder.
		SearchMan.addDirectory("engine-data-files", Common::FSNode(Path(_files.str().c_str())), 0, 1);
	}

	bool load(U32String &message, bool addToSearchMan = true) {
		// Asks for wendle.dat, subtree olm, version 1.0; the failure messages below are written
		// against these values.
		return Common::load_engine_data("wendle.dat", "olm", 1, 0, message, addToSearchMan);
	}

	TempDir _files;
	bool _zipAvailable = false;
};

TEST_F(EngineDataTest, ServesTheSubtreeAsDataThroughTheSearchManager) {
	// Upper-case file name: the lookup of wendle.dat is expected to find it anyway.
	makeDataFile("Wendle.DAT", "1.0\n");
	addFilesToSearchMan();
	U32String message("stale");
	ASSERT_TRUE(load(message)) << message.encode().c_str();
	EXPECT_TRUE(message.empty());
	ASSERT_TRUE(SearchMan.hasArchive("data"));

	EXPECT_EQ(readMember("data/cinema/intro.TXT"), "intro");
	EXPECT_EQ(readMember("DATA/patch.bin"), "patch");
	EXPECT_EQ(readMember("version.dat"), "1.0\n");
	EXPECT_EQ(readMember("olm/version.dat"), "<missing>") << "the prefix is stripped";
	EXPECT_EQ(readMember("other/ignored.txt"), "<missing>") << "only the subtree is exposed";

	Common::ArchiveMemberList members;
	SearchMan.getArchive("data")->listMembers(members);
	std::set<std::string> names;
	for (const Common::ArchiveMemberPtr &member : members)
		names.insert(member->getName().c_str());
	EXPECT_EQ(names, (std::set<std::string>{"version.dat", "data/cinema/Intro.txt", "data/patch.bin"}));
}

TEST_F(EngineDataTest, FoundInTheEngineDataFoldersAndReplacesEarlierData) {
	makeDataFile("wendle.dat", "1.0");
	// The first path does not exist, so the file has to be found in the second.
	Common::setEngineDataPaths(Common::Array<Path>{Path("/nonexistent/plugins"), Path(_files.str().c_str())});
	U32String message;
	ASSERT_TRUE(load(message));
	Common::Archive *first = SearchMan.getArchive("data");
	ASSERT_TRUE(load(message));
	// A second load replaces the first archive under the same name.
	EXPECT_NE(SearchMan.getArchive("data"), first);
	EXPECT_EQ(readMember("data/patch.bin"), "patch");
}

TEST_F(EngineDataTest, WithoutRegistrationOnlyChecks) {
	makeDataFile("wendle.dat", "1.0");
	addFilesToSearchMan();
	U32String message;
	// With registration off the file is still checked and true is returned, but no archive is
	// added.
	EXPECT_TRUE(load(message, false));
	EXPECT_FALSE(SearchMan.hasArchive("data"));
}

struct FailureCase {
	const char *name;
	const char *version; // null: no version.dat; "notzip": a file that is not a ZIP; "none": no file
	const char *message;
};

class EngineDataFailureTest : public EngineDataTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(EngineDataFailureTest, ReportsWhy) {
	const FailureCase &c = GetParam();
	// A null version becomes empty only for these comparisons; makeDataFile still gets the null
	// and writes no version.dat.
	const std::string version = c.version ? c.version : "";
	if (version == "notzip")
		_files.write("wendle.dat", "PK but not really a zip archive");
	else if (version != "none")
		makeDataFile("wendle.dat", c.version);
	addFilesToSearchMan();
	U32String message;
	EXPECT_FALSE(load(message));
	EXPECT_EQ(std::string(message.encode().c_str()), c.message);
	// A failed load leaves no data archive behind.
	EXPECT_FALSE(SearchMan.hasArchive("data"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineDataFailureTest,
    testing::Values(FailureCase{"missing", "none", "Unable to locate the 'wendle.dat' engine data file."},
                    FailureCase{"not_a_zip", "notzip", "The 'wendle.dat' engine data file is corrupt."},
                    FailureCase{"no_version_file", nullptr, "The 'wendle.dat' engine data file is corrupt."},
                    FailureCase{"garbled_version", "one.zero", "The 'wendle.dat' engine data file is corrupt."},
                    FailureCase{"newer_minor", "1.1",
                                "Incorrect version of the 'wendle.dat' engine data file found. Expected 1.0 but got 1.1."},
                    FailureCase{"older_major", "0.9",
                                "Incorrect version of the 'wendle.dat' engine data file found. Expected 1.0 but got 0.9."}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

} // namespace
