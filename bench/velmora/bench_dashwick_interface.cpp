// The second game's interface over one frame: the bands, buttons and corner,
// the open inventory panel of 32 items (chapter 4) with their bevels, icons
// and the portrait, and a subtitle of three lines, drawn over a 1024 x 768
// screen. The frame budget is the room loop's 16 ms; the counter
// "share_of_16ms" gives the part of it the drawing takes.

#include <benchmark/benchmark.h>

#include "backend/headless/headless_system.h"
#include "common/archive.h"
#include "common/fs.h"
#include "graphics/managed_surface.h"

#include "dashwick/text/strings.h"
#include "dashwick/ui/interface.h"
#include "dashwick/ui/inventory.h"

#include "../../tests/velmora/dashwick_interface_fixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

/** "RESOURCE.000" with the interface chunks in a folder on the search path. */
class InterfaceFiles {
public:
	InterfaceFiles() {
		_dir = std::filesystem::temp_directory_path() / ("dashwick-ui-bench-" + std::to_string(getpid()));
		std::filesystem::create_directories(_dir);
		std::map<uint, const DashwickInterfaceFixture::Bytes *> chunks;
		for (const auto &c : DashwickInterfaceFixture::globalChunks())
			chunks[c.first] = &c.second;
		const DashwickInterfaceFixture::Bytes file = DashwickInterfaceFixture::globalFile(chunks);
		std::ofstream((_dir / "RESOURCE.000").string(), std::ios::binary)
		    .write((const char *)file.data(), (std::streamsize)file.size());
		SearchMan.add("dashwick-ui-bench", new Common::FSDirectory(Common::Path(_dir.string().c_str())), 100, true);
	}
	~InterfaceFiles() {
		SearchMan.remove("dashwick-ui-bench");
		std::error_code ec;
		std::filesystem::remove_all(_dir, ec);
	}

private:
	std::filesystem::path _dir;
};

void BM_DashwickInterfaceFrame(benchmark::State &state) {
	HeadlessSystem *system = new HeadlessSystem();
	g_system = system;
	system->initBackend();
	{
		InterfaceFiles files;
		Velmora::DashwickStrings strings(Common::EN_ANY);
		Velmora::DashwickInventory inventory(strings, Velmora::kDashwickFullGame);
		inventory.startChapter(4);
		for (uint8 item = 6; item <= 32; ++item)
			inventory.add(item, false);
		Velmora::DashwickUI ui(system->getMixer(), inventory, strings);
		if (!ui.load(Velmora::kDashwickFullGame, 4) || inventory.items().size() != 32) {
			state.SkipWithError("the interface did not load");
		} else {
			Graphics::ManagedSurface screen(1024, 768, Graphics::PixelFormat::createFormatRGB565());
			ui.setInventoryOpen(true);
			ui.update(0, Common::Point(400, 300), 0, false, false, false, 0, true, 0, false, false,
			          Velmora::kDashwickVerbLook);
			const Common::U32String subtitle("The first of three lines of the subtitle\n"
			                                 "the second of them, a little longer than the first\n"
			                                 "and the third, which ends the subtitle");
			double seconds = 0;
			for (auto _ : state) {
				const auto start = std::chrono::steady_clock::now();
				ui.draw(screen, Common::U32String(), Common::U32String(), subtitle, 11, true);
				seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			}
			state.counters["share_of_16ms"] = seconds / (double)state.iterations() / 0.016;
		}
	}
	delete system;
	g_system = nullptr;
}
BENCHMARK(BM_DashwickInterfaceFrame)->Unit(benchmark::kMicrosecond);

} // namespace
