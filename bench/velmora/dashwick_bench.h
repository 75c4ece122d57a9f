#ifndef BENCH_VELMORA_DASHWICK_BENCH_H
#define BENCH_VELMORA_DASHWICK_BENCH_H

// What the second game's scene benchmarks share: a headless 1024 x 768
// RGB565 host for the length of one benchmark, and a temporary game folder
// that the search path sees.

#include "backend/headless/headless_system.h"
#include "common/archive.h"
#include "common/fs.h"
#include "graphics/managed_surface.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace DashwickBench {

/** The headless host of one benchmark, installed as g_system while it lives. */
class Host {
public:
	Host() : _system(new HeadlessSystem()) {
		g_system = _system;
		_system->initBackend();
		const Graphics::PixelFormat rgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
		_system->initSize(1024, 768, &rgb565);
	}
	~Host() {
		delete _system;
		g_system = nullptr;
	}
	Host(const Host &) = delete;
	Host &operator=(const Host &) = delete;

	/** Copies a drawn scene picture to the host screen and shows it. */
	void present(Graphics::ManagedSurface &screen) {
		_system->copyRectToScreen(screen.getPixels(), screen.pitch, 0, 0, screen.w, screen.h);
		_system->updateScreen();
	}

private:
	HeadlessSystem *_system;
};

/** A temporary folder on the search path, removed with its files. */
class GameFolder {
public:
	explicit GameFolder(const char *name) : _name(name) {
		_dir = std::filesystem::temp_directory_path() / (_name + "-" + std::to_string(getpid()));
		std::filesystem::create_directories(_dir);
		SearchMan.add(_name.c_str(), new Common::FSDirectory(Common::Path(_dir.string().c_str())), 100, true);
	}
	~GameFolder() {
		SearchMan.remove(_name.c_str());
		std::error_code ec;
		std::filesystem::remove_all(_dir, ec);
	}
	GameFolder(const GameFolder &) = delete;
	GameFolder &operator=(const GameFolder &) = delete;

	void write(const char *file, const std::vector<byte> &bytes) {
		std::ofstream((_dir / file).string(), std::ios::binary)
		    .write((const char *)bytes.data(), (std::streamsize)bytes.size());
	}

private:
	std::string _name;
	std::filesystem::path _dir;
};

} // namespace DashwickBench

#endif
