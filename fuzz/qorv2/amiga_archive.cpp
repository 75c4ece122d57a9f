// Fuzzes the Amiga release: the input is split into Mdir, DataA, DataB, Info
// and PREF. The archive is opened, every member read, and the whole start-up
// runs to the start scene.

#include "qorv2_fuzz.h"

#include "amiga/amiga_archive.h"

using namespace Qorv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size > 0x200000)
		return 0;
	const auto slices = Qorv2Fuzz::split(data, size, 5);
	if (slices.empty())
		return 0;
	Qorv2Fuzz::SliceArchive *files = new Qorv2Fuzz::SliceArchive();
	const char *names[] = {"Mdir", "DataA", "DataB", "Info", "PREF"};
	for (size_t i = 0; i < 5; i++)
		files->add(names[i], slices[i].first, slices[i].second);
	SearchMan.add("qorv2fuzz", files, 1000, true);
	{
		Qorv2AmigaArchive archive;
		if (archive.open()) {
			Common::ArchiveMemberList members;
			archive.listMembers(members);
			for (const Common::ArchiveMemberPtr &member : members)
				delete member->createReadStream();
		}
	}
	{
		std::unique_ptr<Qorv2Engine> engine = Qorv2Fuzz::makeEngine(true);
		try {
			engine->readAmigaResources();
			for (uint scene = 0; scene < 4; scene++)
				engine->changeScene(scene, false);
			engine->loadOverlayFont(2, 0);
		} catch (const Common::FatalError &) {
		}
	}
	SearchMan.remove("qorv2fuzz");
	return 0;
}
