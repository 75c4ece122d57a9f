#ifndef VELMORA_DASHWICK_DASHWICK_H
#define VELMORA_DASHWICK_DASHWICK_H

#include "common/array.h"
#include "common/error.h"
#include "common/keymap.h"
#include "common/language.h"
#include "engine/engine.h"

#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"

namespace Common {
class FSNode;
} // namespace Common

namespace Graphics {
struct Surface;
} // namespace Graphics

namespace Velmora {

/** Which release of the second game runs. */
enum DashwickGameType {
	kDashwickShackDemo = 0,
	kDashwickMuseumDemo = 1,
	kDashwickFullGame = 2
};

// Custom engine actions of the second game's keymap.
enum DashwickAction {
	kDashwickActionScrollLeft = 0,
	kDashwickActionScrollRight = 1,
	kDashwickActionScrollStart = 2,
	kDashwickActionScrollEnd = 3,
	kDashwickActionCancel = 4,
	kDashwickActionSkipLine = 5,
	kDashwickActionInventory = 6,
	kDashwickActionCycle = 7,
	kDashwickActionGameMenu = 8
};

/**
 * The second game's engine object: a 1024 x 768 16-bit game with its own
 * room framework. This build carries its settings, keymap, search path,
 * text catalogue and save state; its rooms are not part of it yet, so run()
 * ends at the first room with an error that says so.
 */
class DashwickEngine : public Engine {
public:
	static const int kThumbnailWidth = 160;
	static const int kThumbnailHeight = 100;

	DashwickEngine(OSystem *syst, Common::Language language, DashwickGameType type);
	~DashwickEngine() override;

	Common::Error run() override;
	/** The game folder, its data sub-folders, and on an uninstalled full-game disc the installer cabinet. */
	void initializePath(const Common::FSNode &gamePath) override;
	Graphics::HotspotRenderer *createHotspotRenderer() override;
	/** The hotspots of the current room in plain play; none while there is no room. */
	void getHotspotPositions(Common::Array<Graphics::HotspotInfo> &hotspots) override;

	/** The save thumbnail sampled from the room view; false when no room is shown. */
	bool copySaveThumbnail(Graphics::Surface &thumb);

	/** The keymap the launcher and the event manager use for "dashwick" targets. */
	static Common::KeymapArray initKeymaps();
	static void registerDefaultSettings();

	Common::Language getLanguage() const { return _language; }
	const DashwickSaveState &state() const { return _state; }
	const DashwickStrings &strings() const { return _strings; }
	DashwickGameType getGameType() const { return _gameType; }
	bool isDemo() const { return _gameType != kDashwickFullGame; }

private:
	Common::Language _language;
	DashwickGameType _gameType;
	DashwickStrings _strings;
	DashwickSaveState _state; ///< the current game state
};

} // namespace Velmora

#endif
