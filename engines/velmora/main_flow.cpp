/*
 * Decides how the engine starts and runs its top-level flow. run() installs the console, loads any
 * text translation, sets up 640 x 480 CLUT8 graphics and the font, then either loads the
 * configured save slot or starts a new game. planBootStart() turns "boot_param" into an intro
 * chain, a table state or the Spanish demo ending, and startNewGame() acts on that plan before
 * handing over to runMainLoop(). The loop plays the scene for _gameplayState.gameplayState again
 * and again. The travel-screen state goes through runTravelStep() and applyTravelSelection()
 * instead. _leaveCurrentFlow is cleared before each pass.
 */
#include "main_flow.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/random.h"
#include "common/textconsole.h"
#include "graphics/initgraphics.h"
#include "graphics/pixelformat.h"

#include "console.h"
#include "font.h"
#include "scene_table.h"
#include "scenes/intro_scenes.h"
#include "scenes/travel_screen_runner.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

// 9030 is not an entry point; planBootStart() sends a request for it to 9010.
const int kIntroEntryPoints[] = {9000, 9010, 9050, 9100, 9110, 9120};
/** The intro chain in playing order; 9010 also plays 9030 unless skipped. */
const uint16 kIntroChainOrder[] = {9000, 9010, 9100, 9050, 9120, 9110};
// The demo's chain leaves this scene out.
const uint16 kFullGameOnlyIntroScene = 9110;
const int kScene9030BootParam = 9030;
const int kDemoEndCardBootParam = 9001;
const int kDemoEndingBootParam = 255;
const uint16 kChapter7Bootstrap = 7000;
const uint16 kDemoStartState = 4000;

// Given in this order into slots 1, 2 and 3; the demo's extra item takes slot 4.
const uint8 kBootStartingItems[] = {106, 9, 1};
const uint8 kDemoExtraItem = 25;

struct BootFlagWrite {
	uint16 index;
	uint8 value;
};

// Story facts a debug start into the chapter-2 end game needs.
const BootFlagWrite kBoot2070Flags[] = {{206, 1}, {207, 1}, {208, 71}};
// Shared by the starts at 2080, 2090, 2100 and 2110.
const BootFlagWrite kBoot2080Flags[] = {{206, 1}, {207, 2}, {208, 71}, {209, 2},
                                        {210, 1}, {211, 1}, {214, 0}, {222, 1}};
const BootFlagWrite kBoot5130Flags[] = {{121, 1}, {366, 2}};

template<size_t N>
void writeFlags(GameplayState &state, const BootFlagWrite (&writes)[N]) {
	for (const BootFlagWrite &w : writes)
		state.sceneFlags[w.index] = w.value;
}

// Each of these is set to a random value from 0 to 2 when a new game starts.
const uint kNewGameVariantFlags[] = {219, 220, 221};
const uint kDemoNewGameFlags[] = {261, 266};

} // namespace

// --- Start-up decisions ----------------------------------------------------------

bool isIntroEntryPoint(int bootParam) {
	for (int entry : kIntroEntryPoints) {
		if (entry == bootParam)
			return true;
	}
	return false;
}

Common::Array<uint16> introChainScenes(int entry, bool demo) {
	// Stays 0 when the entry is not in the list, so 0 or an unknown value plays the whole chain.
	// Entry 9050 starts at index 3 and gives 9050, 9120, 9110, or just 9050, 9120 in the demo.
	uint first = 0;
	for (uint i = 0; i < ARRAYSIZE(kIntroChainOrder); i++) {
		if (kIntroChainOrder[i] == entry)
			first = i;
	}
	Common::Array<uint16> scenes;
	for (uint i = first; i < ARRAYSIZE(kIntroChainOrder); i++) {
		if (demo && kIntroChainOrder[i] == kFullGameOnlyIntroScene)
			continue;
		scenes.push_back(kIntroChainOrder[i]);
	}
	return scenes;
}

uint16 introChainFinalState(bool demo) {
	return demo ? kDemoStartState : kChapter7Bootstrap;
}

BootStart planBootStart(int bootParam, bool demo, Common::Language language) {
	int bp = bootParam;
	if (bp == kScene9030BootParam) {
		warning("Scene 9030 requires the preceding scene; starting from scene 9010 instead");
		bp = 9010;
	}
	// Tested before the general checks, so these two values reach the Spanish demo's ending
	// whatever those checks say; 9001 plays the end card alone.
	if (demo && language == Common::ES_ESP && (bp == kDemoEndCardBootParam || bp == kDemoEndingBootParam))
		return BootStart{kBootDemoEnding, bp, bp == kDemoEndCardBootParam};

	const bool introEntry = isIntroEntryPoint(bp);
	const bool implemented = isImplementedGameplayState(bp);
	// A nonzero value that is neither an intro entry nor a table state becomes 0, which means the
	// whole intro chain.
	if (bp != 0) {
		if (introEntry || implemented) {
			debugC(1, kDebugEngine, "Boot parameter requested scene/state %d", bp);
		} else {
			warning("Unsupported Velmora boot parameter %d; starting normally", bp);
			bp = 0;
		}
	}
	// A table state wins over an intro entry when a value is both.
	if (implemented)
		return BootStart{kBootTableState, bp, false};
	return BootStart{kBootIntroChain, bp, false};
}

void giveStartingInventory(GameplayState &state, bool demo) {
	// Both of this owner's tables are cleared first, so the items given below replace the list
	// instead of adding to it.
	memset(state.inventorySlots[kOwnerVuv], 0, kInventoryTableSize);
	memset(state.inventorySlotOfItem[kOwnerVuv], 0, kInventoryTableSize);
	uint8 position = 0;
	// The position is raised before the write, so slot 0 stays empty and the final position equals
	// the count: 3 items, or 4 in the demo. The second table maps each item code back to its slot.
	auto give = [&](uint8 item) {
		position++;
		state.inventorySlots[kOwnerVuv][position] = item;
		state.inventorySlotOfItem[kOwnerVuv][item] = position;
	};
	for (uint8 item : kBootStartingItems)
		give(item);
	if (demo)
		give(kDemoExtraItem);
	state.inventoryCounts[kOwnerVuv] = position;
	state.inventoryPageStart[kOwnerVuv] = 1;

	state.sceneFlags[kFlagStartingInventoryGiven] = 1;
	state.sceneFlags[kFlagInventoryChanged] = 1;
}

void prepareGameplayStateForBootParam(GameplayState &state, int bootParam, bool demo) {
	// Item codes are reset before the items are given, and the chosen place's flags are written
	// last.
	resetInventoryItemCodes(state, kOwnerVuv);
	giveStartingInventory(state, demo);

	switch (bootParam) {
	case 2070:
		writeFlags(state, kBoot2070Flags);
		break;
	case 2080:
	case 2090:
	case 2100:
	case 2110:
		writeFlags(state, kBoot2080Flags);
		break;
	case 5130:
		writeFlags(state, kBoot5130Flags);
		break;
	case 9140:
		// A debug start at 9140 sets its next state to 1000 and its play count to 0.
		state.scene9140NextState = 1000;
		state.scene9140PlayCount = 0;
		break;
	default:
		break;
	}
}

bool applyTravelSelection(GameplayState &state, uint16 selected) {
	if (selected == kTravelScreenState) {
		// Nothing chosen: back to the room and the spot the trip started from.
		const uint16 from = state.savedActorPoseState;
		// Refuses when the saved state is the travel screen itself or has no table entry; the
		// caller then treats this as a failure.
		if (from == kTravelScreenState || !isImplementedGameplayState(from))
			return false;
		selected = from;
		// Only a pose a saved game could hold comes back; any other leaves the
		// room to place the actor at its entry.
		state.hasSavedActorPose = state.savedPosePointInRoom();
		state.clampSavedPoseFields();
	}
	state.gameplayState = selected;
	// Cleared, so the next trip opens the travel screen for chapter 1 unless something sets the
	// chapter again.
	state.sceneFlags[kFlagTripStartChapter] = 0;
	return true;
}

// --- The engine's run -------------------------------------------------------------

Common::Error VelmoraEngine::run() {
	setDebugger(new Console(this));
	loadTranslationAtStartup();

	const Graphics::PixelFormat clut8 = Graphics::PixelFormat::createFormatCLUT8();
	initGraphics(640, 480, &clut8);
	syncSoundSettings();

	if (!_font->load())
		return Common::Error(Common::kReadingFailed, "Failed to load the Velmora Grumlets font");
	debugC(1, kDebugEngine, "Velmora Grumlets engine initialized");

	// A failed load ends the run with that error and no new game. On success _leaveCurrentFlow is
	// cleared so the first pass of the main loop goes ahead.
	if (ConfMan.hasKey("save_slot") && ConfMan.getInt("save_slot") >= 0) {
		const int slot = ConfMan.getInt("save_slot");
		Common::Error loaded = loadGameState(slot);
		if (loaded.getCode() != Common::kNoError)
			return loaded;
		_leaveCurrentFlow = false;
		debugC(1, kDebugEngine, "Loaded startup save slot %d", slot);
		return runMainLoop();
	}
	return startNewGame();
}

void VelmoraEngine::loadTranslationAtStartup() {
	const Common::Language language = getLanguage();
	// Only the full game in Spanish, or in an unknown language, gets a translation, taken from
	// velmora.dat and checked against RESOURCE.003.
	if (isDemo() || (language != Common::ES_ESP && language != Common::UNK_LANG))
		return;
	if (!Common::File::exists("velmora.dat") || !_textTranslation.load("velmora.dat", "RESOURCE.003"))
		return;
	Common::String code;
	// A language chosen in the game's menu wins. Otherwise the launcher's language is used: both
	// English variants map to "en", and Spanish or unknown leaves the code empty.
	if (ConfMan.hasKey(kSubtitleLanguageKey)) {
		// The language the player chose in the game's menu.
		code = ConfMan.get(kSubtitleLanguageKey);
	} else {
		if (!ConfMan.hasKey("language"))
			return;
		const Common::Language configured = Common::parseLanguage(ConfMan.get("language"));
		if (configured != Common::ES_ESP && configured != Common::UNK_LANG) {
			if (configured == Common::EN_GRB || configured == Common::EN_USA)
				code = "en";
			else
				code = Common::getLanguageCode(configured);
		}
	}

	if (!_textTranslation.setLanguage(code)) {
		warning("No Velmora Grumlets translation for %s", code.c_str());
		return;
	}
	// With no code the strings of the game's own language are the base; with one, the English
	// strings are, and the translation is laid over them.
	_gameStrings = *getGameStrings(code.empty() ? language : Common::EN_ANY, false);
	_gameStrings.applyTranslation(_textTranslation);
}

Common::Error VelmoraEngine::startNewGame() {
	Common::RandomSource random("velmora_new_game");
	// The RandomSource is named, so its seed can be recorded and reproduced.
	for (uint flag : kNewGameVariantFlags)
		_gameplayState.sceneFlags[flag] = (uint8)random.getRandomNumber(2);
	if (isDemo()) {
		for (uint flag : kDemoNewGameFlags)
			_gameplayState.sceneFlags[flag] = 1;
	}

	// Without "boot_param" this is 0, which plans the whole intro chain.
	const int bootParam = ConfMan.hasKey("boot_param") ? ConfMan.getInt("boot_param") : 0;
	const BootStart start = planBootStart(bootParam, isDemo(), getLanguage());

	switch (start.kind) {
	case kBootDemoEnding:
		return playSpanishDemoEnding(this, start.endCardOnly) ? Common::kNoError : Common::kReadingFailed;

	case kBootTableState:
		if (!isDemo()) {
			// Every debug start of the full game stands on the second
			// character's set-up, as the real chapter 7 does.
			if (runGameplayScene(this, kChapter7Bootstrap) != kScenePlayed)
				return Common::kReadingFailed;
			if (start.value != kChapter7Bootstrap) {
				_gameplayState.gameplayState = (uint16)gameplayStateForBootParam(start.value);
				prepareGameplayStateForBootParam(_gameplayState, start.value, false);
			}
		} else {
			// The demo sets up the requested state and plays that scene once before the main loop
			// takes over.
			_gameplayState.gameplayState = (uint16)gameplayStateForBootParam(start.value);
			prepareGameplayStateForBootParam(_gameplayState, start.value, true);
			if (runGameplayScene(this, _gameplayState.gameplayState) != kScenePlayed)
				return Common::kReadingFailed;
		}
		return runMainLoop();

	case kBootIntroChain:
	default: {
		Common::Error chain = runIntroChain(start.value);
		if (chain.getCode() != Common::kNoError)
			return chain;
		return runMainLoop();
	}
	}
}

Common::Error VelmoraEngine::runIntroChain(int entry) {
	// The scenes stop early and return true on a quit request, so the chain
	// runs on to its end and the main loop sees the request at its first test.
	for (uint16 scene : introChainScenes(entry, isDemo())) {
		// 9010 is played together with 9030 through its own entry point.
		const bool played = scene == 9010 ? playIntroScenes9010And9030(this) : playIntroScene(this, scene);
		if (!played)
			return Common::kReadingFailed;
	}
	// After the intro scenes the chain ends with the chapter-7 bootstrap, or with chapter 4 in the
	// demo.
	if (runGameplayScene(this, introChainFinalState(isDemo())) != kScenePlayed)
		return Common::kReadingFailed;
	return Common::kNoError;
}

Common::Error VelmoraEngine::runMainLoop() {
	while (!shouldQuit()) {
		_leaveCurrentFlow = false;
		// Read afresh on each pass, since the scene just played may have moved the flow to another
		// state.
		const uint16 state = _gameplayState.gameplayState;
		if (state == kTravelScreenState) {
			if (!runTravelStep())
				return Common::kReadingFailed;
			continue;
		}
		const GameplaySceneResult result = runGameplayScene(this, state);
		if (result == kSceneFailed)
			return Common::kReadingFailed;
		// A state without a table entry ends the loop with no error.
		if (result == kSceneNotInTable)
			break;
	}
	debugC(1, kDebugEngine, "Gameplay preview completed; current main-flow state is 0x%04x",
	       _gameplayState.gameplayState);
	return Common::kNoError;
}

bool VelmoraEngine::runTravelStep() {
	const uint8 tripChapter = _gameplayState.sceneFlags[kFlagTripStartChapter];
	uint16 selected = kTravelScreenState;
	// Chapter 0 means no trip chapter was stored, so the screen opens for chapter 1.
	if (!runTravelScreen(this, tripChapter ? tripChapter : 1, selected))
		return false;
	// On quit or when the flow is left the state stays as it is, and the loop tests again.
	if (shouldQuit() || _leaveCurrentFlow)
		return true;
	return applyTravelSelection(_gameplayState, selected);
}

} // namespace Velmora
