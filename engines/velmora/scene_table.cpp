/*
 * Resolves main-flow state numbers to the scene that plays them. Each row of kGameplaySceneTable
 * owns an inclusive range of states, and findGameplaySceneRow, a linear scan, is the one lookup
 * every other function builds on: testing whether a state may be saved in, testing two states for
 * the same scene, naming a scene, mapping a debug boot parameter and running a scene. The travel
 * screen's state 0xFFFF lies outside every row and only isImplementedGameplayState accepts it. A
 * runner builds its scene, plays it and reports success, while the scene itself writes the next
 * state.
 */
#include "scene_table.h"

#include "scenes/scene1000.h"
#include "chapter1/scene1010.h"
#include "chapter1/scene1020.h"
#include "chapter1/scene1030.h"
#include "chapter1/scene1040.h"
#include "chapter1/scene1050.h"
#include "chapter1/scene1060.h"
#include "chapter1/scene1070.h"
#include "chapter1/scene1080.h"
#include "chapter1/scene1090.h"
#include "scenes/scene2000.h"
#include "chapter2/scene2010.h"
#include "chapter2/scene2020.h"
#include "chapter2/scene2030.h"
#include "chapter2/scene2040.h"
#include "chapter2/scene2050.h"
#include "chapter2/scene2060.h"
#include "chapter2/scene2070.h"
#include "chapter2/scene2080.h"
#include "chapter2/scene2090.h"
#include "chapter2/scene2100.h"
#include "chapter2/scene2110.h"
#include "chapter3/scene3000.h"
#include "chapter3/scene3010.h"
#include "chapter3/scene3020.h"
#include "chapter3/scene3030.h"
#include "chapter3/scene3040.h"
#include "chapter3/scene3050.h"
#include "chapter3/scene3060.h"
#include "chapter3/scene3070.h"
#include "chapter3/scene3080.h"
#include "chapter3/scene3090.h"
#include "chapter3/scene3100.h"
#include "chapter3/scene3110.h"
#include "chapter4/scene4000.h"
#include "chapter4/scene4010.h"
#include "chapter4/scene4020.h"
#include "chapter4/scene4030.h"
#include "chapter4/scene4040.h"
#include "chapter4/scene4050.h"
#include "chapter4/scene4060.h"
#include "chapter4/scene4070.h"
#include "chapter4/scene4080.h"
#include "chapter4/scene4090.h"
#include "chapter4/scene4100.h"
#include "chapter4/scene4110.h"
#include "chapter5/scene5000.h"
#include "chapter5/scene5010.h"
#include "chapter5/scene5020.h"
#include "chapter5/scene5030.h"
#include "chapter5/scene5040.h"
#include "chapter5/scene5050.h"
#include "chapter5/scene5060.h"
#include "chapter5/scene5070.h"
#include "chapter5/scene5080.h"
#include "chapter5/scene5090.h"
#include "chapter5/scene5100.h"
#include "chapter5/scene5110.h"
#include "chapter5/scene5120.h"
#include "chapter5/scene5130.h"
#include "chapter6/scene6000.h"
#include "chapter6/scene6010.h"
#include "chapter6/scene6020.h"
#include "chapter6/scene6030.h"
#include "chapter6/scene6040.h"
#include "chapter6/scene6050.h"
#include "chapter6/scene6060.h"
#include "chapter6/scene6070.h"
#include "chapter6/scene6080.h"
#include "chapter6/scene6090.h"
#include "chapter6/scene6100.h"
#include "scenes/scene7000.h"
#include "chapter7/scene7010.h"
#include "chapter7/scene7020.h"
#include "chapter7/scene7030.h"
#include "chapter7/scene7040.h"
#include "chapter7/scene7050.h"
#include "chapter7/scene7060.h"
#include "chapter7/scene7070.h"
#include "chapter7/scene7080.h"
#include "chapter7/scene7090.h"
#include "chapter7/scene7100.h"
#include "chapter8/scene8000.h"
#include "chapter8/scene8010.h"
#include "chapter8/scene8020.h"
#include "scenes/scene9090.h"
#include "scenes/scene9100.h"
#include "scenes/scene9130.h"
#include "scenes/scene9140.h"
#include "scenes/scene9150.h"
#include "scenes/scene9160.h"
#include "scenes/scene9170.h"
#include "scenes/scene9180.h"

namespace Velmora {

// Each row names playScene<SceneN> (9101 plays Scene9100's dialogue branch
// through a runner of its own).
const GameplaySceneRow kGameplaySceneTable[kGameplaySceneCount] = {
	{1000, 1000, 1000, playScene<Scene1000>},
	{1010, 1019, 1012, playScene<Scene1010>},
	{1020, 1029, 1020, playScene<Scene1020>},
	{1030, 1031, 1030, playScene<Scene1030>},
	{1040, 1049, 1040, playScene<Scene1040>},
	{1050, 1059, 1050, playScene<Scene1050>},
	{1060, 1069, 1060, playScene<Scene1060>},
	{1070, 1079, 1070, playScene<Scene1070>},
	{1080, 1089, 1080, playScene<Scene1080>},
	{1090, 1099, 1090, playScene<Scene1090>},
	{2000, 2000, 2000, playScene<Scene2000>},
	{2010, 2012, 2010, playScene<Scene2010>},
	{2020, 2029, 2020, playScene<Scene2020>},
	{2030, 2039, 2030, playScene<Scene2030>},
	{2040, 2049, 2040, playScene<Scene2040>},
	{2050, 2051, 2050, playScene<Scene2050>},
	{2060, 2065, 2062, playScene<Scene2060>},
	{2070, 2071, 2070, playScene<Scene2070>},
	{2080, 2081, 2080, playScene<Scene2080>},
	{2090, 2091, 2090, playScene<Scene2090>},
	{2100, 2109, 2100, playScene<Scene2100>},
	{2110, 2111, 2110, playScene<Scene2110>},
	{3000, 3000, 3000, playScene<Scene3000>},
	{3010, 3019, 3010, playScene<Scene3010>},
	{3020, 3029, 3020, playScene<Scene3020>},
	{3030, 3039, 3030, playScene<Scene3030>},
	{3040, 3040, 3040, playScene<Scene3040>},
	{3050, 3059, 3050, playScene<Scene3050>},
	{3060, 3061, 3060, playScene<Scene3060>},
	{3070, 3079, 3070, playScene<Scene3070>},
	{3080, 3089, 3080, playScene<Scene3080>},
	{3090, 3099, 3090, playScene<Scene3090>},
	{3100, 3109, 3100, playScene<Scene3100>},
	{3110, 3111, 3110, playScene<Scene3110>},
	{4000, 4000, 4000, playScene<Scene4000>},
	{4010, 4019, 4010, playScene<Scene4010>},
	{4020, 4021, 4020, playScene<Scene4020>},
	{4030, 4039, 4030, playScene<Scene4030>},
	{4040, 4049, 4040, playScene<Scene4040>},
	{4050, 4059, 4050, playScene<Scene4050>},
	{4060, 4069, 4060, playScene<Scene4060>},
	{4070, 4079, 4070, playScene<Scene4070>},
	{4080, 4080, 4080, playScene<Scene4080>},
	{4090, 4099, 4090, playScene<Scene4090>},
	{4100, 4109, 4100, playScene<Scene4100>},
	{4110, 4119, 4110, playScene<Scene4110>},
	{5000, 5000, 5000, playScene<Scene5000>},
	{5010, 5019, 5010, playScene<Scene5010>},
	{5020, 5020, 5020, playScene<Scene5020>},
	{5030, 5039, 5030, playScene<Scene5030>},
	{5040, 5049, 5040, playScene<Scene5040>},
	{5050, 5059, 5050, playScene<Scene5050>},
	{5060, 5069, 5060, playScene<Scene5060>},
	{5070, 5070, 5070, playScene<Scene5070>},
	{5080, 5080, 5080, playScene<Scene5080>},
	{5090, 5099, 5090, playScene<Scene5090>},
	{5100, 5109, 5100, playScene<Scene5100>},
	{5110, 5119, 5110, playScene<Scene5110>},
	{5120, 5129, 5120, playScene<Scene5120>},
	{5130, 5139, 5130, playScene<Scene5130>},
	{6000, 6000, 6000, playScene<Scene6000>},
	{6010, 6019, 6010, playScene<Scene6010>},
	{6020, 6029, 6020, playScene<Scene6020>},
	{6030, 6039, 6030, playScene<Scene6030>},
	{6040, 6049, 6040, playScene<Scene6040>},
	{6050, 6059, 6050, playScene<Scene6050>},
	{6060, 6061, 6060, playScene<Scene6060>},
	{6070, 6079, 6070, playScene<Scene6070>},
	{6080, 6089, 6080, playScene<Scene6080>},
	{6090, 6090, 6090, playScene<Scene6090>},
	{6100, 6100, 6100, playScene<Scene6100>},
	{7000, 7000, 7000, playScene<Scene7000>},
	{7010, 7019, 7010, playScene<Scene7010>},
	{7020, 7020, 7020, playScene<Scene7020>},
	{7030, 7039, 7030, playScene<Scene7030>},
	{7040, 7049, 7040, playScene<Scene7040>},
	{7050, 7050, 7050, playScene<Scene7050>},
	{7060, 7069, 7060, playScene<Scene7060>},
	{7070, 7072, 7070, playScene<Scene7070>},
	{7080, 7089, 7080, playScene<Scene7080>},
	{7090, 7099, 7090, playScene<Scene7090>},
	{7100, 7109, 7100, playScene<Scene7100>},
	{8000, 8000, 8000, playScene<Scene8000>},
	{8010, 8011, 8010, playScene<Scene8010>},
	{8020, 8020, 8020, playScene<Scene8020>},
	{9090, 9090, 9090, playScene<Scene9090>},
	{9101, 9101, 9101, playScene9101},
	{9130, 9130, 9130, playScene<Scene9130>},
	{9140, 9140, 9140, playScene<Scene9140>},
	{9150, 9150, 9150, playScene<Scene9150>},
	{9160, 9160, 9160, playScene<Scene9160>},
	{9170, 9170, 9170, playScene<Scene9170>},
	{9180, 9180, 9180, playScene<Scene9180>},
};

// Returns the first row whose inclusive range holds the state. Since the rows ascend without
// overlapping, the first match is the only one. For example 1015 lands in the row 1010..1019,
// while 1035 falls between the row ending at 1031 and the one starting at 1040 and gives null, as
// does 0xFFFF.
const GameplaySceneRow *findGameplaySceneRow(uint16 state) {
	for (const GameplaySceneRow &row : kGameplaySceneTable) {
		if (row.firstState <= state && state <= row.lastState)
			return &row;
	}
	return nullptr;
}

// Takes an int so that out-of-range values are refused before the cast; otherwise 0x10000 would
// wrap to 0 and -1 to 0xFFFF. The travel screen is tested first because no row holds it.
// canSaveGameStateCurrently relies on this check.
bool isImplementedGameplayState(int state) {
	if (state == kTravelScreenState)
		return true;
	if (state < 0 || state > 0xFFFF)
		return false;
	return findGameplaySceneRow((uint16)state) != nullptr;
}

bool isGameplayStateInScene(uint16 a, uint16 b) {
	const GameplaySceneRow *row = findGameplaySceneRow(a);
	return row && row == findGameplaySceneRow(b);
}

// The scene number is the row's first state: 1015 gives 1010, 9101 gives 9101, and a state outside
// every row gives -1.
int gameplaySceneNumberForState(uint16 state) {
	const GameplaySceneRow *row = findGameplaySceneRow(state);
	return row ? row->firstState : -1;
}

// Matches only a row's first state, not its range, and returns that row's boot state. For example
// 1010 gives 1012 and 2060 gives 2062, while 1015, or any number no row starts with, comes back
// unchanged.
int gameplayStateForBootParam(int bootParam) {
	for (const GameplaySceneRow &row : kGameplaySceneTable) {
		if (row.firstState == bootParam)
			return row.bootState;
	}
	return bootParam;
}

// A state no row holds returns kSceneNotInTable without calling anything. Otherwise the runner's
// bool becomes kScenePlayed or kSceneFailed, so callers can tell a failed scene from a missing
// one.
GameplaySceneResult runGameplayScene(VelmoraEngine *engine, uint16 state) {
	const GameplaySceneRow *row = findGameplaySceneRow(state);
	if (!row)
		return kSceneNotInTable;
	return row->runner(engine) ? kScenePlayed : kSceneFailed;
}

} // namespace Velmora
