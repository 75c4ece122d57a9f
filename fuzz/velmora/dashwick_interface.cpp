// Drives the second game's interface over the room demo's files, loaded
// once: the input's first byte sets the restored panel and cursor mode and
// whether dialogue choices show; then come steps of four bytes (time in 8-ms
// units, mouse x and y in 4-pixel units, flags) that update and click the
// interface, add items, set portrait frames and poses, and draw some frames.

#include "common/archive.h"
#include "common/memstream.h"
#include "graphics/managed_surface.h"

#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/interface.h"
#include "dashwick/ui/inventory.h"

#include "../../tests/velmora/dashwick_interface_fixture.h"
#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace {

/** Files by name over bytes it does not own. */
class FileMap : public Common::Archive {
public:
	std::map<std::string, std::pair<const uint8_t *, uint32>> files;

	bool hasFile(const Common::Path &path) const override { return find(path) != files.end(); }
	int listMembers(Common::ArchiveMemberList &list) const override {
		for (const auto &f : files)
			list.push_back(Common::ArchiveMemberPtr(new Common::GenericArchiveMember(Common::Path(f.first.c_str()), *this)));
		return (int)files.size();
	}
	Common::ArchiveMemberPtr getMember(const Common::Path &path) const override {
		const auto it = find(path);
		if (it == files.end())
			return Common::ArchiveMemberPtr();
		return Common::ArchiveMemberPtr(new Common::GenericArchiveMember(Common::Path(it->first.c_str()), *this));
	}
	Common::SeekableReadStream *createReadStreamForMember(const Common::Path &path) const override {
		const auto it = find(path);
		return it == files.end() ? nullptr : new Common::MemoryReadStream(it->second.first, it->second.second);
	}

private:
	std::map<std::string, std::pair<const uint8_t *, uint32>>::const_iterator find(const Common::Path &path) const {
		for (auto it = files.begin(); it != files.end(); ++it)
			if (path.equalsIgnoreCase(Common::Path(it->first.c_str())))
				return it;
		return files.end();
	}
};

struct Interface {
	FileMap *files = new FileMap; // owned by SearchMan
	Velmora::DashwickStrings strings{Common::EN_ANY};
	Velmora::DashwickInventory inventory{strings, Velmora::kDashwickMuseumDemo};
	Velmora::DashwickUI *ui = nullptr;
	Graphics::ManagedSurface screen{1024, 768, Graphics::PixelFormat::createFormatRGB565()};

	Interface() {
		VelmoraFuzz::engineSetUp();
		for (const auto &f : DashwickInterfaceFixture::roomDemoFiles())
			files->files[f.first] = {f.second.data(), (uint32)f.second.size()};
		SearchMan.add("dashwick-interface", files, 1000, true);
		ui = new Velmora::DashwickUI(g_system->getMixer(), inventory, strings);
		VelmoraFuzz::check(ui->load(Velmora::kDashwickMuseumDemo, 2));
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static Interface setUp;
	static const Velmora::DashwickVerb kModes[] = {Velmora::kDashwickVerbNone, Velmora::kDashwickVerbLook,
	                                               Velmora::kDashwickVerbUse, Velmora::kDashwickVerbWalk};
	if (size < 1 || size > 1 << 16)
		return 0;
	Velmora::DashwickInventory &inventory = setUp.inventory;
	Velmora::DashwickUI &ui = *setUp.ui;
	inventory.startChapter(2);
	Velmora::DashwickSaveState state;
	state.uiFlag = data[0] & 1;
	state.uiVerbMode = (uint8)kModes[(data[0] >> 1) & 3];
	ui.restoreState(state, 0);
	Common::Array<Common::U32String> choices;
	for (uint i = 0; i < (data[0] >> 3 & 3); ++i)
		choices.push_back(Common::U32String("a choice\nof two lines"));
	ui.setDialogueChoices(choices);
	++data;
	--size;

	uint32 now = 0;
	uint draws = 0;
	for (uint step = 0; size >= 4 && step < 256; data += 4, size -= 4, ++step) {
		now += data[0] * 8u;
		const Common::Point mouse((int16)(data[1] * 4), (int16)(data[2] * 4));
		const uint8 flags = data[3];
		if (flags & 0x80)
			inventory.add((uint8)(1 + flags % 19), (flags & 0x40) != 0);
		ui.setInventoryFrame(flags & 0x20 ? data[0] : 0xFF);
		ui.setInventorySpeechPose(flags & 3);
		ui.update(now, mouse, (uint8)(flags & 7), (flags & 8) != 0, (flags & 0x10) != 0, (flags & 0x40) != 0,
		          data[1], (flags & 1) != 0, (uint8)(data[2] % 9), (flags & 2) != 0, (flags & 4) != 0,
		          kModes[flags & 3]);
		const Velmora::DashwickUIAction action = ui.click((flags & 0x60) == 0x60);
		VelmoraFuzz::check(action.kind >= 0 && action.kind <= 7);
		if ((flags & 0x18) == 0x18)
			ui.toggleInventory();
		// Drawing is the slow part: a few frames a run, and always the last.
		if (((flags & 0x0C) == 0x0C && draws < 3) || size < 8) {
			ui.draw(setUp.screen, Common::U32String("caption"), Common::U32String(), Common::U32String(),
			        (uint8)(flags % 39), true);
			++draws;
		}
	}
	ui.captureState(state);
	VelmoraFuzz::check(state.uiFlag <= 1);
	return 0;
}
