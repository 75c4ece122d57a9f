// Save headers, slot probing, the slot dialog's contents, settings and the
// meta engine's save listing.

#include "host_fixture.h"

#include "common/memstream.h"
#include "common/savefile.h"
#include "graphics/surface.h"

#include "metaengine.h"
#include "saveload.h"

#include <memory>

namespace {

using namespace GlimmarkTest;
using Glimmark::SaveHeader;
using Glimmark::SaveLoadManager;

class SaveLoadTest : public HostFixture {
protected:
	/** Writes a save file holding a header (and one byte after it). */
	void writeSave(const Common::String &name, const char *description, uint32 playTime, uint16 saveCount,
	               uint16 progress) {
		// writeSave builds the header from fixed values: platform 0x13, a seven-word date and an
		// 8x6 RGB565 thumbnail. It writes one zero byte after the header so a reader can check
		// that readSaveHeader stops exactly at the header's end.
		SaveHeader header;
		header.platform = 0x13;
		header.description = description;
		const uint32 date[7] = {5, 4, 3, 2, 1, 125, 0};
		for (int i = 0; i < 7; i++)
			header.dateTime[i] = date[i];
		header.playTime = playTime;
		header.saveCount = saveCount;
		header.progress = progress;
		Graphics::Surface thumb;
		thumb.create(8, 6, Graphics::PixelFormat::createFormatRGB565());
		// ASSERT_TRUE inside a void helper only returns from this helper, so the calling test goes
		// on and fails on its own checks.
		std::unique_ptr<Common::OutSaveFile> out(system->getSavefileManager()->openForSaving(name));
		ASSERT_TRUE(out);
		ASSERT_TRUE(SaveLoadManager::writeSaveHeader(*out, header, &thumb));
		out->writeByte(0);
		out->finalize();
		thumb.free();
	}
	// writeRaw writes the bytes with no header, for files that the listing must pass over because
	// they cannot be read as saves.
	void writeRaw(const Common::String &name, const Bytes &bytes) {
		std::unique_ptr<Common::OutSaveFile> out(system->getSavefileManager()->openForSaving(name));
		out->write(bytes.data(), (uint32)bytes.size());
		out->finalize();
	}
};

TEST_F(SaveLoadTest, FileNamesAndHeaderRoundTrip) {
	// A name is the target, a dot and the slot as three digits, so slot 1000 cannot be written and
	// is fatal.
	EXPECT_EQ(SaveLoadManager::getSavegameFilename(3, "glimmark"), "glimmark.003");
	EXPECT_EQ(SaveLoadManager::getSavegameFilename(999, "t"), "t.999");
	EXPECT_NE(fatalMessage([] { SaveLoadManager::getSavegameFilename(1000, "t"); }), "");

	writeSave("glimmarktest.007", "In the lab", 3723, 0x112, 0x0042);
	std::unique_ptr<Common::InSaveFile> in(system->getSavefileManager()->openForLoading("glimmarktest.007"));
	SaveHeader header;
	ASSERT_TRUE(SaveLoadManager::readSaveHeader(in.get(), header));
	EXPECT_EQ(header.description, "In the lab");
	EXPECT_EQ(header.platform, 0x13u);
	EXPECT_EQ(header.playTime, 3723u);
	// The header keeps the full 16-bit save count 0x112. The slot dialog, by contrast, keeps only
	// a low byte.
	EXPECT_EQ(header.saveCount, 0x112);
	EXPECT_EQ(header.progress, 0x42);
	EXPECT_EQ(header.dateTime[5], 125u);
	ASSERT_TRUE(header.thumbnail);
	EXPECT_EQ(header.thumbnail->w, 8);
	// The zero written after the header is the next byte, so the header was read to its end and no
	// further.
	EXPECT_EQ(in->readByte(), 0);
}

TEST_F(SaveLoadTest, DamagedHeadersAreRefused) {
	SaveHeader header;
	EXPECT_FALSE(SaveLoadManager::readSaveHeader(nullptr, header));
	struct Case {
		const char *name;
		Bytes bytes;
	};
	// The cases go wrong at different points: too short for the magic, another magic, a version
	// other than the one written, a stream ending inside the header, a description length far past
	// the data, and a description with no readable thumbnail after it.
	const Case cases[] = {
	    {"empty", {}},
	    {"wrong magic", {'G', 'L', 'M', 'X', 0, 0, 0, 0}},
	    {"version 1", {'G', 'L', 'M', 'K', 0, 0, 0, 1}},
	    {"cut in the header", {'G', 'L', 'M', 'K', 0, 0, 0, 0, 0, 0}},
	    {"description past the end", {'G', 'L', 'M', 'K', 0, 0, 0, 0, 0, 0, 0, 0x13, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 'a'}},
	    {"no thumbnail", {'G', 'L', 'M', 'K', 0, 0, 0, 0, 0, 0, 0, 0x13, 0, 0, 0, 0, 0, 0, 0, 1, 'a', 1, 2, 3}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// For the empty case the vector's data() may be null; the stream then has size 0 and must
		// still be refused.
		Common::MemoryReadStream stream(c.bytes.data(), (uint32)c.bytes.size());
		EXPECT_FALSE(SaveLoadManager::readSaveHeader(&stream, header));
	}
}

TEST_F(SaveLoadTest, SlotDialogShowsSlotsOneToFour) {
	// The slot scan builds its file names from the active domain, so the target has to be active
	// before updateSaveSlotsStatus.
	ConfMan.setActiveDomain(kTarget);
	// The manager is built with a null engine; every call in these tests works without one.
	SaveLoadManager saves(nullptr);
	Glimmark::GameState state;
	saves.updateSaveSlotsStatus(state);
	EXPECT_EQ(state.saveInfo.usedSlots, 0);

	writeSave("glimmarktest.002", "two", 3723, 0x123, 0x0105);
	writeSave("glimmarktest.004", "four", 59, 7, 3);
	writeSave("glimmarktest.005", "five", 0, 0, 0);
	saves.updateSaveSlotsStatus(state);
	// usedSlots is a mask over slots 1-4 only, with bit n-1 for slot n. Slot 2 gives 0x02 and slot
	// 4 gives 0x08, so 0x0A; slot 5 exists but has no bit. slots[] is indexed by slot minus one.
	EXPECT_EQ(state.saveInfo.usedSlots, 0x0A);
	EXPECT_EQ(state.saveInfo.slots[1].description, "two");
	// Save count 0x123: its low byte 0x23 is 35 in decimal, and it is kept as the digits 0x35.
	EXPECT_EQ(state.saveInfo.slots[1].saveCount, 0x35); // low byte 0x23 = 35
	// 3723 s is 1 h 2 min, kept as hours and minutes in the digits 0x0102. Of the progress 0x0105
	// only the low byte 0x05 is kept.
	EXPECT_EQ(state.saveInfo.slots[1].playTime, 0x0102);
	EXPECT_EQ(state.saveInfo.slots[1].progress, 0x05);
	EXPECT_EQ(state.saveInfo.slots[3].description, "four");
	// 59 s is under a minute, so it shows as 0x0000.
	EXPECT_EQ(state.saveInfo.slots[3].playTime, 0x0000);
	// isSaveSlotUsed looks at any slot's file, not just 1-4. Out-of-range slots give false rather
	// than the fatal error getSavegameFilename raises.
	EXPECT_TRUE(saves.isSaveSlotUsed(5));
	EXPECT_FALSE(saves.isSaveSlotUsed(1));
	EXPECT_FALSE(saves.isSaveSlotUsed(-1));
	EXPECT_FALSE(saves.isSaveSlotUsed(1000));
}

TEST_F(SaveLoadTest, RequestsAndSettings) {
	SaveLoadManager saves(nullptr);
	// pendingRequest encodes loads as slot+1 (load 0 gives 1) and saves as ~slot (save 0 gives -1,
	// save 3 gives -4). 0 means nothing is pending.
	saves.requestLoad(0);
	EXPECT_EQ(saves.pendingRequest(), 1);
	saves.requestSave(0, "x", false);
	EXPECT_EQ(saves.pendingRequest(), -1);
	EXPECT_EQ(saves.pendingSaveFlags(), 0);
	saves.requestSave(3, "x", true);
	EXPECT_EQ(saves.pendingRequest(), ~3);
	EXPECT_EQ(saves.pendingSaveFlags(), Glimmark::kSaveFlagInGame);
	EXPECT_TRUE(saves.canSaveHere());
	// enableSaving(false) is what makes canSaveHere false; the requests above do not change it.
	saves.enableSaving(false);
	EXPECT_FALSE(saves.canSaveHere());

	// Registered defaults are not settings: the bias keeps -16.
	Glimmark::Config cfg;
	SaveLoadManager fresh(nullptr);
	// No keys are set for the target yet, so lightGunBiasY keeps the -16 a fresh Config holds.
	// With no save_slot, nothing is requested.
	fresh.loadSettings(cfg);
	EXPECT_EQ(cfg.lightGunBiasY, -16);
	EXPECT_EQ(fresh.pendingRequest(), 0);

	struct Case {
		int conf;
		int16 stored;
	};
	// controller_conf is taken only from 0 to 5; 6 and -1 are stored as 0.
	for (const Case &c : {Case{0, 0}, Case{5, 5}, Case{6, 0}, Case{-1, 0}}) {
		ConfMan.setInt("controller_conf", c.conf, kTarget);
		fresh.loadSettings(cfg);
		EXPECT_EQ(cfg.controllerConf, c.stored) << c.conf;
	}
	ConfMan.setInt("lightgun_biasY", 12, kTarget);
	ConfMan.setBool("mouse_control", true, kTarget);
	ConfMan.setInt("save_slot", 4, kTarget);
	SaveLoadManager launching(nullptr);
	launching.loadSettings(cfg);
	EXPECT_EQ(cfg.lightGunBiasY, 12);
	EXPECT_EQ(cfg.mouseControl, 1);
	// The launch slot 4 becomes a pending load encoded as 4+1.
	EXPECT_EQ(launching.pendingRequest(), 5);
	// requestLoad(-1) encodes as 0 and clears the request. The second loadSettings does not ask
	// for slot 4 again, because the launch slot is used once per manager.
	launching.requestLoad(-1);
	launching.loadSettings(cfg);
	EXPECT_EQ(launching.pendingRequest(), 0) << "the launch slot is asked for once only";

	cfg.lightGunBiasX = -7;
	cfg.disableStereo = 2;
	launching.saveSettings(cfg);
	EXPECT_EQ(ConfMan.getInt("lightgun_biasX", kTarget), -7);
	// disableStereo 2 is stored as a bool, so any nonzero value reads back true.
	EXPECT_TRUE(ConfMan.getBool("disable_stereo", kTarget));
}

TEST_F(SaveLoadTest, MetaEngineListsAndDescribesSaves) {
	// Only headers that read and three-digit numeric suffixes are listed: "0005", "abc" and the
	// JUNK file at 004 are left out. The list comes back sorted by slot.
	writeSave("glimmarktest.000", "auto", 61, 1, 0);
	writeSave("glimmarktest.012", "twelve", 7200, 2, 0);
	writeSave("glimmarktest.003", "three", 0, 3, 0);
	writeRaw("glimmarktest.004", {'J', 'U', 'N', 'K'});
	writeSave("glimmarktest.0005", "four digits", 0, 0, 0);
	writeSave("glimmarktest.abc", "letters", 0, 0, 0);

	Glimmark::GlimmarkMetaEngine meta;
	const SaveStateList list = meta.listSaves(kTarget);
	ASSERT_EQ(list.size(), 3u);
	EXPECT_EQ(list[0].getSaveSlot(), 0);
	EXPECT_EQ(list[1].getSaveSlot(), 3);
	EXPECT_EQ(list[2].getSaveSlot(), 12);
	EXPECT_EQ(list[2].getDescription(), Common::U32String("twelve"));

	const SaveStateDescriptor zero = meta.querySaveMetaInfos(kTarget, 0);
	// Slot 0 is write-protected. Play time is given in milliseconds: 61 s gives 61000.
	EXPECT_TRUE(zero.getWriteProtectedFlag());
	EXPECT_EQ(zero.getPlayTime(), 61000u);
	EXPECT_NE(zero.getThumbnail(), nullptr);
	// A slot with no file gives an empty descriptor rather than an error.
	const SaveStateDescriptor missing = meta.querySaveMetaInfos(kTarget, 9);
	EXPECT_TRUE(missing.getDescription().empty());
	EXPECT_FALSE(missing.getWriteProtectedFlag());

	EXPECT_TRUE(meta.removeSaveState(kTarget, 3));
	// Removing slot 3 leaves slots 0 and 12.
	EXPECT_EQ(meta.listSaves(kTarget).size(), 2u);
}

} // namespace
