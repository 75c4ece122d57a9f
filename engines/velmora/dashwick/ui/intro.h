#ifndef VELMORA_DASHWICK_UI_INTRO_H
#define VELMORA_DASHWICK_UI_INTRO_H

#include "common/codepage.h"
#include "common/language.h"
#include "common/types.h"
#include "common/ustr.h"
#include "graphics/managed_surface.h"

#include "dashwick/film/video.h"
#include "dashwick/graphics/animation.h"
#include "dashwick/ui/opening.h"
#include "dashwick/ui/presentation.h"

#include <memory>

namespace Audio {
class Mixer;
} // namespace Audio

namespace Velmora {

class DashwickAudio;

/**
 * The intro before a new game, the short intro before the chapter menu and
 * a chapter's opening card: the publisher's logo as a card or a film, the
 * animated logo with its music, then the demo's story card or the opening.
 * The engine runs it until it reports finished().
 */
class DashwickIntro : public DashwickPresentation {
public:
	enum Mode { kNewGame = 0, kBeforeChapterMenu = 1, kChapterOpening = 2 };
	enum Step : uint8 {
		kLogoCard = 0,
		kLogoFilm = 1,
		kFilmFade = 2,
		kLogoWait = 3,
		kLogoAnimation = 4,
		kMusicWait = 5,
		kStoryIn = 6,
		kStory = 7,
		kStoryOut = 8,
		kOpening = 9,
		kFinished = 10
	};

	DashwickIntro(Audio::Mixer *mixer, Common::CodePage codePage);
	~DashwickIntro() override;

	bool load(bool fullGame, uint8 chapter, int mode, Common::Language language);
	void start(uint32 now);
	void update(uint32 now);
	void draw();
	void skip(uint32 now);
	void skipSpeech(uint32 now);

	Graphics::ManagedSurface &screen() { return _screen; }
	const Common::U32String &subtitle() const { return _opening.subtitle(); }
	uint8 subtitleColor() const { return _opening.subtitleColor(); }
	bool finished() const { return _step == kFinished; }
	bool failed() const { return _failed || _opening.failed(); }
	uint8 step() const { return _step; }
	uint8 alpha() const { return _alpha; }
	int animationFrame(uint i) const { return i < 3 ? _shown[i] : -1; }
	const DashwickOpening &opening() const { return _opening; }

	void skipPresentation(uint32 now) override { skip(now); }
	void skipPresentationSpeech(uint32 now) override { skipSpeech(now); }

private:
	void enter(uint8 step, uint32 now);
	/** The animated logo with intro music cue 2. */
	void startLogo(uint32 now);
	/** The end of the logo: the opening, the story card or the end. */
	void afterLogo(uint32 now);
	/** The last logo film frame shown. */
	uint lastLogoFrame() const;

	std::unique_ptr<DashwickAudio> _audio;
	DashwickOpening _opening;
	DashwickVideo _video;
	DashwickAnimation _logo[3];
	int _shown[3] = {-1, -1, -1};
	Common::Array<byte> _cardPatch;
	Graphics::ManagedSurface _storyCard;
	Graphics::ManagedSurface _screen;
	bool _fullGame = false;
	uint8 _chapter = 0;
	int _mode = kNewGame;
	bool _failed = false;
	uint8 _step = kFinished;
	uint32 _stepStart = 0;
	uint32 _fadeDuration = 0;
	uint8 _alpha = 255;
};

} // namespace Velmora

#endif
