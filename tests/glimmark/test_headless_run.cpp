// One whole run on a headless host: the boot logo, the start menu, the
// opening, and play from the new-game script up to its first verb prompt,
// every frame as the engine runs it, on synthetic disc files.

#include "engine_fixture.h"
#include "scene_fixture.h"

#include "backend/headless/script.h"
#include "common/keyboard.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "memaccess.h"
#include "logic/script.h"
#include "ui/ui.h"

namespace {

using namespace GlimmarkTest;
using Glimmark::GameState;
using Glimmark::MemMapping;

const uint32 kSubcodeBase = 0x0D400;
const uint8 kFunctionOp = 30;
const uint8 kLastFunctionOp = 31;
const uint8 kSetFlags = 20;
const uint8 kVerbOps = 56;

/** A zero subcode image with the operand types of the opcodes the new-game script uses. */
Bytes subcodeImage() {
	MemMapping::initMapping(0);
	Bytes image(0x10000, 0);
	const size_t table = MemMapping::MEM_RAWDATA_06 - kSubcodeBase;
	auto type = [&](uint8 op, uint8 t0, uint8 t1) {
		image[table + 4 * op] = t0;
		image[table + 4 * op + 1] = (uint8)(t1 << 4);
	};
	type(kFunctionOp, 4, 0);
	type(kLastFunctionOp, 4, 7);
	type(kSetFlags, 3, 0);
	type(kVerbOps, 3, 4);
	// Play begins with the verb cursor's animation: one long frame, shown again and again.
	const size_t rec = MemMapping::MEM_GFXDATA_02 - kSubcodeBase;
	putBE32(image, rec + 6, kSubcodeBase + 0x8000);
	putBE16(image, rec + 10, 4);
	image[rec + 12] = 0xFF;
	const Bytes script = {0, 0, 0x7F, 0xFF, 0x81, 0, 0, 0};
	std::copy(script.begin(), script.end(), image.begin() + (long)rec + 16);
	return image;
}

/** The new-game script: two verbs offered at the top, "LOOK" and "TAKE" among the script's texts. */
Bytes newGameScript() {
	const uint32 textAt = MemMapping::MEM_SCRIPT_TEXT_LOCATION - MemMapping::MEM_SCRIPT_LOCATION;
	Bytes s = {kFunctionOp, kVerbOps, 0, 0, kSetFlags, 0, 0x10, kLastFunctionOp, kVerbOps, 0, 5, kSetFlags, 0, 0x20};
	s.resize(textAt, 0);
	for (const char *word : {"LOOK", "TAKE"}) {
		s.insert(s.end(), word, word + 4);
		s.push_back(0xFF);
	}
	return s;
}

class HeadlessRunTest : public EngineTest {
protected:
	void SetUp() override {
		const Bytes subcode = subcodeImage();
		home.write("game/SUBCODE.BIN", std::vector<unsigned char>(subcode.begin(), subcode.end()));
		EngineTest::SetUp();
		writeGameFile("FMWR_1.BIN", fmFile());
		writeGameFile("PCMLT_01.BIN", pcmTables());
		writeGameFile("PCMDRMDT.BIN", pcmResident());
		writeSceneDisc(home, sceneModule(), 1);
		const Bytes script = newGameScript();
		home.write("game/SP06.BIN", std::vector<unsigned char>(script.begin(), script.end()));
		engine = create(megaCD());
		ASSERT_TRUE(engine);
		ASSERT_EQ(engine->initialize().getCode(), Common::kNoError);
	}
	void TearDown() override {
		engine.reset();
		EngineTest::TearDown();
	}
	/** One frame with the Start key pressed, or released. */
	void frame(GameState &state, bool start) {
		InputScript script;
		Common::Event e(start ? Common::EVENT_KEYDOWN : Common::EVENT_KEYUP);
		e.kbd.keycode = Common::KEYCODE_RETURN;
		script.add(system->getMillis(), e);
		system->setInputScript(script);
		engine->runFrame(state);
		system->delayMillis(17);
	}
	std::unique_ptr<Glimmark::GlimmarkEngine> engine;
};

TEST_F(HeadlessRunTest, FromTheBootLogoToTheFirstVerbPrompt) {
	GameState state;
	engine->memHandler()->setGameState(&state);
	int logo = 0;
	for (int n = 0; n < 2000 && logo != -1; n++)
		logo = engine->gfx()->displayBootLogoFrame(logo);
	ASSERT_EQ(logo, -1) << "the boot logo ends";

	bool sawStartMenu = false, sawOpening = false;
	int frames = 0;
	for (; frames < 20000 && engine->ui()->progress() != 0x67; frames++) {
		// Start is pressed every other second: it leaves the title, the options and the opening.
		try {
			frame(state, frames % 120 == 60);
		} catch (const Common::FatalError &e) {
			FAIL() << e.what() << " at frame " << frames << ": mod state " << state.modState << ", main state "
			       << state.mainState << ", frame proc " << state.frameProc << ", tab step " << engine->ui()->progress();
		}
		sawStartMenu |= state.modState == 1;
		sawOpening |= state.modState == 2;
	}
	ASSERT_EQ(engine->ui()->progress(), 0x67) << "mod state " << state.modState << ", main state " << state.mainState
	                                          << ", frame proc " << state.frameProc;
	EXPECT_TRUE(sawStartMenu);
	EXPECT_TRUE(sawOpening);
	EXPECT_EQ(state.modState, 5);
	EXPECT_EQ(state.script.fileNo, (int)Glimmark::kFileNewGameScript) << "SP06.BIN";
	EXPECT_EQ(engine->script()->arrayCount(Glimmark::ScriptEngine::kOffers), 2);

	// With mouse control a click on the second line walks the highlight there and selects it.
	state.config.mouseControl = 1;
	frame(state, false);
	const Glimmark::GraphicsEngine *gfx = engine->gfx();
	Common::Event click(Common::EVENT_LBUTTONDOWN);
	click.mouse = Common::Point((int16)(0x20 * gfx->realScreenWidth() / gfx->screenWidth()),
	                            (int16)((0x8F + 9 + 4) * gfx->realScreenHeight() / gfx->screenHeight()));
	InputScript script;
	script.add(system->getMillis(), click);
	system->setInputScript(script);
	engine->runFrame(state);
	for (int n = 0; n < 60 && engine->script()->arrayCount(Glimmark::ScriptEngine::kSentence) == 0; n++)
		frame(state, false);
	uint16 chosen = 0;
	ASSERT_TRUE(engine->script()->getArrayEntry(Glimmark::ScriptEngine::kSentence, 0, chosen));
	EXPECT_EQ(chosen, 5) << "the second offer, TAKE";
	engine->memHandler()->setGameState(nullptr);
}

} // namespace
