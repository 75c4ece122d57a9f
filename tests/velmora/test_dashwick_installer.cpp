/*
 * Checks the archive that makeDashwickInstallerArchive builds over a game disc folder, and how the
 * engine uses it. Each test writes a disc into a temporary folder: a cabinet, data1.cab, plus
 * loose data2.ps and data3.ps files, which the archive serves as RESOURCE.003 and RESOURCE.004
 * next to the cabinet's own members. Lookups are checked under mixed letter case. The last test
 * checks that DashwickEngine::initializePath adds the archive to the global SearchMan only for a
 * full game that has not been installed.
 */
#include <gtest/gtest.h>

#include "common/archive.h"
#include "common/fs.h"
#include "common/ptr.h"
#include "common/stream.h"

#include "dashwick/dashwick.h"
#include "dashwick/resources/installer_archive.h"
#include "support/tempdir.h"

#include "host/installshield_writer.h"

#include <memory>
#include <string>

namespace Velmora {
namespace {

Common::FSNode nodeOf(const std::filesystem::path &p) {
	return Common::FSNode(Common::Path(p.string().c_str()));
}

std::string readAll(Common::Archive &archive, const char *name) {
	Common::ScopedPtr<Common::SeekableReadStream> s(archive.createReadStreamForMember(Common::Path(name)));
	if (!s)
		return "<none>";
	std::string out((size_t)s->size(), '\0');
	s->read(out.data(), (uint32)out.size());
	return out;
}

/** A disc folder: the cabinet holds RESOURCE.000 and, when asked, its own RESOURCE.004. */
void writeDisc(TestSupport::TempDir &dir, bool cabinetResource4, bool data3) {
	// Every disc has RESOURCE.000 in the cabinet and data2.ps beside it, so resource 3 is present
	// in each case and only resource 4 varies.
	std::vector<ISTest::CabFile> files = {{"", "RESOURCE.000", "rooms"}};
	if (cabinetResource4)
		files.push_back({"", "RESOURCE.004", "cabinet four"});
	dir.write("data1.cab", ISTest::writeCabinet(files));
	dir.write("data2.ps", std::string("loose three"));
	if (data3)
		dir.write("data3.ps", std::string("loose four"));
}

TEST(DashwickInstaller, LooseFilesStandForResources3And4) {
	const struct {
		const char *what;
		bool cabinetResource4;
		bool data3;
		const char *resource4;
		int members;
	} cases[] = {
	    {"data3.ps present", false, true, "loose four", 2 + 1},
	    {"data3.ps present, cabinet has one too", true, true, "loose four", 2 + 1},
	    {"no data3.ps: the cabinet's", true, false, "cabinet four", 2 + 1},
	    {"neither", false, false, "<none>", 1 + 1},
	};
	// Members are counted once per name: when both data3.ps and the cabinet hold RESOURCE.004, the
	// loose file wins and the list still has 3 entries.
	for (const auto &c : cases) {
		TestSupport::TempDir dir;
		writeDisc(dir, c.cabinetResource4, c.data3);
		Common::ScopedPtr<Common::Archive> archive(makeDashwickInstallerArchive(nodeOf(dir.path())));
		ASSERT_TRUE(archive) << c.what;
		EXPECT_TRUE(archive->hasFile(Common::Path("resource.003"))) << c.what;
		EXPECT_EQ(readAll(*archive, "resource.003"), "loose three") << c.what;
		EXPECT_EQ(readAll(*archive, "RESOURCE.004"), c.resource4) << c.what;
		EXPECT_EQ(readAll(*archive, "Resource.000"), "rooms") << c.what;
		// Resource 1 is in neither the cabinet nor the folder, so both lookups must come back
		// empty.
		EXPECT_FALSE(archive->hasFile(Common::Path("RESOURCE.001"))) << c.what;
		EXPECT_FALSE(archive->getMember(Common::Path("RESOURCE.001"))) << c.what;
		Common::ArchiveMemberList list;
		EXPECT_EQ(archive->listMembers(list), c.members) << c.what;
		EXPECT_EQ((int)list.size(), c.members) << c.what;
	}
}

TEST(DashwickInstaller, RefusedFolders) {
	// A folder without data2.ps, with data2.ps as a directory, or without data1.cab yields no
	// archive.
	TestSupport::TempDir noData2;
	noData2.write("data1.cab", ISTest::writeCabinet({{"", "RESOURCE.000", "rooms"}}));
	EXPECT_FALSE(makeDashwickInstallerArchive(nodeOf(noData2.path())));

	TestSupport::TempDir data2Folder;
	data2Folder.write("data1.cab", ISTest::writeCabinet({{"", "RESOURCE.000", "rooms"}}));
	data2Folder.write("data2.ps/inside", std::string("x"));
	EXPECT_FALSE(makeDashwickInstallerArchive(nodeOf(data2Folder.path())));

	TestSupport::TempDir noCabinet;
	noCabinet.write("data2.ps", std::string("loose three"));
	EXPECT_FALSE(makeDashwickInstallerArchive(nodeOf(noCabinet.path())));
}

TEST(DashwickInstaller, SearchPathAddsTheCabinetOnlyForAnUninstalledFullGame) {
	const struct {
		const char *what;
		DashwickGameType type;
		bool installed;
		bool expectInstaller;
	} cases[] = {
	    {"full game from the disc", kDashwickFullGame, false, true},
	    {"installed full game", kDashwickFullGame, true, false},
	    {"shack demo", kDashwickShackDemo, false, false},
	    {"museum demo", kDashwickMuseumDemo, false, false},
	};
	for (const auto &c : cases) {
		TestSupport::TempDir root;
		TestSupport::TempDir &dir = root;
		// Every case writes the same disc, so only the installed copy and the game type decide
		// whether the installer archive joins the search path.
		writeDisc(dir, false, true);
		if (c.installed)
			dir.write("Resource/RESOURCE.000", std::string("rooms"));
		// Files in Dataa are found in every case, and under an upper-case name.
		dir.write("Dataa/sound.wav", std::string("s"));
		{
			// The engine lives in its own block so it is destroyed before the global SearchMan is
			// cleared for the next case.
			DashwickEngine engine(nullptr, Common::EN_ANY, c.type);
			engine.initializePath(nodeOf(dir.path()));
			EXPECT_EQ(SearchMan.hasArchive("dashwick-installer"), c.expectInstaller) << c.what;
			EXPECT_TRUE(SearchMan.hasFile(Common::Path("SOUND.WAV"))) << c.what;
			EXPECT_EQ(SearchMan.hasFile(Common::Path("RESOURCE.003")), c.expectInstaller) << c.what;
		}
		SearchMan.clear();
	}
}

} // namespace
} // namespace Velmora
