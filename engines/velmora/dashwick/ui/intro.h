#ifndef VELMORA_DASHWICK_UI_INTRO_H
#define VELMORA_DASHWICK_UI_INTRO_H

#include "common/codepage.h"
#include "common/language.h"
#include "common/types.h"
#include "common/ustr.h"
#include "graphics/managed_surface.h"

#include "dashwick/ui/presentation.h"

namespace Audio {
class Mixer;
} // namespace Audio

namespace Velmora {

/**
 * The intro before a new game, the short intro before the chapter menu and
 * a chapter's opening card. This build has no intro pictures: it loads,
 * shows a black screen and finishes at once.
 */
class DashwickIntro : public DashwickPresentation {
public:
	enum Mode { kNewGame = 0, kBeforeChapterMenu = 1, kChapterOpening = 2 };

	DashwickIntro(Audio::Mixer *, Common::CodePage) {}

	bool load(bool, uint8, int, Common::Language) {
		_screen.create(1024, 768, Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
		return true;
	}
	void start(uint32) {}
	void update(uint32) {}
	void draw() {}
	Graphics::ManagedSurface &screen() { return _screen; }
	const Common::U32String &subtitle() const { return _subtitle; }
	uint8 subtitleColor() const { return 11; }
	bool finished() const { return true; }
	bool failed() const { return false; }

	void skipPresentation(uint32) override {}
	void skipPresentationSpeech(uint32) override {}

private:
	Graphics::ManagedSurface _screen;
	Common::U32String _subtitle;
};

/** The demos' ending. This build has none: it loads and finishes at once. */
class DashwickEnding : public DashwickPresentation {
public:
	explicit DashwickEnding(Audio::Mixer *) {}

	bool load(bool) { return true; }
	void start(uint32) {}
	void update(uint32) {}
	void draw(Graphics::ManagedSurface &) {}
	bool finished() const { return true; }

	void skipPresentation(uint32) override {}
	bool clickSkipsPresentation() const override { return true; }
};

} // namespace Velmora

#endif
