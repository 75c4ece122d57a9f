#ifndef TESTS_GLIMMARK_UI_FIXTURE_H
#define TESTS_GLIMMARK_UI_FIXTURE_H

// The interface of a started engine, driven a frame at a time as the main
// state machine drives it: the tab's step, then the queue, text and graphics.

#include "engine_fixture.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "logic/logic.h"

namespace GlimmarkTest {

class UITest : public StartedEngine {
protected:
	Glimmark::UI &ui() { return *engine->ui(); }
	/** One frame with `pad` pressed and `held` held; true when the player has answered. */
	bool frame(uint16 pad = 0, uint16 held = 0) {
		state.input.pressedMapped = pad;
		state.input.heldMapped = held;
		const bool answered = ui().drawVerbs() && ui().verbsTabInputPrompt(state.input);
		engine->cmdQueue()->run(state);
		engine->gfx()->updateText();
		engine->gfx()->nextFrame();
		return answered;
	}
	/** Frames until the interface waits for input. */
	void settle() {
		for (int n = 0; n < 400; n++) {
			if (ui().progress() == 0x67)
				return;
			ASSERT_FALSE(frame()) << "answered while settling";
		}
		FAIL() << "the interface never waited for input, step " << ui().progress();
	}
	/** Presses `pad` and lets the interface settle again. */
	void press(uint16 pad) {
		ASSERT_FALSE(frame(pad));
		settle();
	}
	/** Presses `pad` and runs frames until the question is answered; the answer, or -1. */
	int answer(uint16 pad) {
		if (frame(pad))
			return ui()._result;
		for (int n = 0; n < 400; n++)
			if (frame())
				return ui()._result;
		return -1;
	}
	Glimmark::GameState state;
};

} // namespace GlimmarkTest

#endif
