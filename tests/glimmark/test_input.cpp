// Host events into the frame's pad and light-gun words.

#include "engine_fixture.h"

#include "backend/headless/script.h"
#include "common/keyboard.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "input/input.h"

#include <vector>

namespace {

using namespace GlimmarkTest;
using Glimmark::GameState;

// Fixture that drives only the input handler: each frame hands engine->input()->update the
// fixture's own GameState, and the tests then read that state's input words.
class InputTest : public StartedEngine {
protected:
	// Builds a keyboard event that carries only its type and keycode; down and up wrap it for the
	// two key events.
	static Common::Event key(Common::EventType type, Common::KeyCode code) {
		Common::Event e(type);
		e.kbd.keycode = code;
		return e;
	}
	static Common::Event down(Common::KeyCode code) { return key(Common::EVENT_KEYDOWN, code); }
	static Common::Event up(Common::KeyCode code) { return key(Common::EVENT_KEYUP, code); }
	static Common::Event mouse(Common::EventType type, int x, int y) {
		Common::Event e(type);
		e.mouse = Common::Point((int16)x, (int16)y);
		return e;
	}
	/** One frame with `events`. */
	void frame(const std::vector<Common::Event> &events = {}) {
		// All of a frame's events get the same timestamp, the current host time, so one update
		// call sees them all; the 17 ms delay afterwards moves the clock on by about one 60 Hz
		// frame, so each frame's events come later than the last's.
		InputScript script;
		for (const Common::Event &e : events)
			script.add(system->getMillis(), e);
		system->setInputScript(script);
		engine->input()->update(state);
		system->delayMillis(17);
	}
	/** A game-screen position as the host window's. */
	Common::Event click(int x, int y, Common::EventType type = Common::EVENT_LBUTTONDOWN) {
		// Scales by window size over game size, multiplying before dividing so integer division
		// loses the least: with a window twice as wide as the game, game x 10 becomes window x 20.
		const Glimmark::GraphicsEngine *gfx = engine->gfx();
		return mouse(type, x * gfx->realScreenWidth() / gfx->screenWidth(),
		             y * gfx->realScreenHeight() / gfx->screenHeight());
	}
	GameState state;
};

// pressed is the edge word, set only in the frame a bit first appears, and held is the level word;
// keypad 8 must give the same up bit as the arrow key.
TEST_F(InputTest, AHeldKeyPressesOnceAndStaysHeld) {
	state.config.controllerConf = 3;
	frame({down(Common::KEYCODE_UP)});
	EXPECT_EQ(state.input.pressed, Glimmark::kPadUp);
	EXPECT_EQ(state.input.held, Glimmark::kPadUp);
	frame({down(Common::KEYCODE_UP)}); // the host's key repeat
	EXPECT_EQ(state.input.pressed, 0);
	EXPECT_EQ(state.input.held, Glimmark::kPadUp);
	frame({up(Common::KEYCODE_UP)});
	EXPECT_EQ(state.input.held, 0);
	frame({down(Common::KEYCODE_KP8)});
	EXPECT_EQ(state.input.pressed, Glimmark::kPadUp) << "released, it presses again";
}

TEST_F(InputTest, AKeyPressedAndReleasedInOneFrameIsAPressOnly) {
	// The release in the same frame clears held but must not undo the press, so a tap shorter than
	// a frame is not lost.
	frame({down(Common::KEYCODE_KP4), up(Common::KEYCODE_KP4)});
	EXPECT_EQ(state.input.pressed, Glimmark::kPadLeft);
	EXPECT_EQ(state.input.pressedMapped, Glimmark::kPadLeft);
	EXPECT_EQ(state.input.held, 0);
}

TEST_F(InputTest, KeysSharingBitsShareOnePress) {
	frame({down(Common::KEYCODE_RETURN)});
	EXPECT_EQ(state.input.pressed, Glimmark::kPadStart);
	frame({down(Common::KEYCODE_SPACE)});
	EXPECT_EQ(state.input.pressed, 0);
	EXPECT_EQ(state.input.held, Glimmark::kPadStart);
	frame({up(Common::KEYCODE_SPACE)});
	EXPECT_EQ(state.input.held, 0) << "either key's release clears Start";

	frame({down(Common::KEYCODE_UP)});
	// Keypad 7 gives up and left together; with up still held the test expects no press at all,
	// not even for the new left bit.
	frame({down(Common::KEYCODE_KP7)});
	EXPECT_EQ(state.input.pressed, 0) << "up and left overlap the held up";
	frame({up(Common::KEYCODE_UP), up(Common::KEYCODE_KP7)});
	frame({down(Common::KEYCODE_KP3)});
	EXPECT_EQ(state.input.pressed, Glimmark::kPadDown | Glimmark::kPadRight);
}

// Each case lists, for one layout, the mapped bits of the A, B and C keys, whose raw bits are
// 0x10, 0x20 and 0x40; layout 9 lies outside 0 to 5 and is expected to map as layout 0.
TEST_F(InputTest, ButtonLayoutsMapTheActionButtons) {
	struct Case {
		int16 conf;
		uint16 a, b, c;
	} cases[] = {{0, 0x40, 0x10, 0x20}, {1, 0x40, 0x20, 0x10}, {2, 0x10, 0x40, 0x20},
	             {3, 0x10, 0x20, 0x40}, {4, 0x20, 0x10, 0x40}, {5, 0x20, 0x40, 0x10},
	             {9, 0x40, 0x10, 0x20}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.conf);
		state.config.controllerConf = c.conf;
		const struct {
			Common::KeyCode code;
			uint16 raw, mapped;
		} buttons[] = {{Common::KEYCODE_a, 0x10, c.a}, {Common::KEYCODE_b, 0x20, c.b}, {Common::KEYCODE_c, 0x40, c.c}};
		for (const auto &b : buttons) {
			frame({down(b.code)});
			EXPECT_EQ(state.input.pressed, b.raw);
			EXPECT_EQ(state.input.pressedMapped, b.mapped);
			EXPECT_EQ(state.input.heldMapped, b.mapped);
			frame({up(b.code)});
			EXPECT_EQ(state.input.heldMapped, 0);
		}
	}
}

// The gun position is the game position minus the bias, clamped to 0..255: with a Y bias of -16, y
// 0 gives 16 and y 223 gives 239, while x -5 clamps to 0 and y 250, which would be 266, clamps to
// 255.
TEST_F(InputTest, TheLightGunAimsWithItsBias) {
	state.config.lightGunBiasX = 0;
	state.config.lightGunBiasY = -16;
	struct Case {
		int x, y;
		uint16 gunX, gunY;
	} cases[] = {{10, 0, 10, 16}, {255, 223, 255, 239}, {-5, 250, 0, 255}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.x);
		frame({click(c.x, c.y), click(c.x, c.y, Common::EVENT_LBUTTONUP)});
		EXPECT_EQ(state.input.pressed, Glimmark::kPadLightGunTrigger);
		EXPECT_EQ(state.input.held, 0) << "mouse buttons are never held";
		EXPECT_EQ(state.input.lightGunX, c.gunX);
		EXPECT_EQ(state.input.lightGunY, c.gunY);
	}
	frame({click(100, 100, Common::EVENT_RBUTTONDOWN)});
	EXPECT_EQ(state.input.pressed, Glimmark::kPadLightGunButton);
	EXPECT_EQ(state.input.lightGunX, 0) << "the second button does not aim";
}

// Bit 4 of graphics variable 7 follows a trigger pull only once the gun is enabled;
// lightGunModeChanged reads true right after a change and false again once a frame has run.
TEST_F(InputTest, TheTriggerFlashesOnlyWithTheGunOn) {
	frame({click(1, 1)});
	EXPECT_EQ(engine->gfx()->getVar(7) & 4, 0);
	frame({click(1, 1, Common::EVENT_LBUTTONUP)});
	engine->enableLightGun(true);
	EXPECT_TRUE(engine->input()->lightGunModeChanged());
	frame({click(1, 1)});
	EXPECT_FALSE(engine->input()->lightGunModeChanged());
	EXPECT_EQ(engine->gfx()->getVar(7) & 4, 4);
	engine->enableLightGun(true);
	EXPECT_FALSE(engine->input()->lightGunModeChanged()) << "the same setting again changes nothing";
}

} // namespace
