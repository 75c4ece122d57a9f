#ifndef BENCH_VELMORA_VELMORA_BENCH_HOST_H
#define BENCH_VELMORA_VELMORA_BENCH_HOST_H

// A silent headless system and a first-game engine (Spanish full game) for
// the length of one benchmark.

#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "common/textconsole.h"
#include "engine/advancedDetector.h"

#include "velmora.h"

#include <memory>

struct VelmoraBenchHost {
	HeadlessSystem *system;
	ADGameDescription desc{};
	std::unique_ptr<Velmora::VelmoraEngine> engine;

	/** The engine starts in `roomState` when it is not 0. */
	explicit VelmoraBenchHost(uint16 roomState = 0) {
		Common::setLogSink([](const char *) {});
		system = new HeadlessSystem();
		system->initBackend();
		g_system = system;
		system->initSize(640, 480);
		ConfMan.addGameDomain("bench");
		ConfMan.setActiveDomain("bench");
		desc.gameId = "grumlets";
		desc.extra = "";
		desc.language = Common::ES_ESP;
		desc.platform = Common::kPlatformWindows;
		desc.guiOptions = "";
		engine = std::make_unique<Velmora::VelmoraEngine>(system, &desc);
		if (roomState)
			engine->gameplayState().gameplayState = roomState;
	}
	~VelmoraBenchHost() {
		engine.reset();
		g_system = nullptr;
		delete system;
	}
	VelmoraBenchHost(const VelmoraBenchHost &) = delete;
	VelmoraBenchHost &operator=(const VelmoraBenchHost &) = delete;
};

#endif
