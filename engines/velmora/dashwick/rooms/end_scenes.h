#ifndef VELMORA_DASHWICK_ROOMS_END_SCENES_H
#define VELMORA_DASHWICK_ROOMS_END_SCENES_H

#include "common/array.h"
#include "common/codepage.h"
#include "common/random.h"
#include "common/stream.h"
#include "common/types.h"
#include "common/ustr.h"
#include "graphics/managed_surface.h"

#include "dashwick/film/sequence.h"
#include "dashwick/film/speech.h"
#include "dashwick/graphics/animation.h"
#include "dashwick/scene.h"
#include "dashwick/ui/credits.h"
#include "dashwick/ui/opening.h"
#include "stage_text.h"

namespace Velmora {

class DashwickAudio;
class DashwickStrings;

namespace Dashwick {

/** A film-script command of an end scene. */
constexpr DashwickSequence::Command filmCommand(uint32 op, uint16 a = 0, uint16 b = 0, uint8 c = 0, uint8 d = 0,
                                                uint8 e = 0) {
	return DashwickSequence::Command{op, a, b, c, d, e, nullptr};
}

/** A line `n` of text group 1 spoken with portrait slot `slot` (0 for none) in `colour`. */
constexpr DashwickSequence::Command portraitLine(uint16 n, uint8 slot, uint8 colour, bool frozen = false) {
	return filmCommand(DashwickSequence::kSpeakWithPortrait, 1, n, slot, frozen ? 1 : 0, colour);
}

/** A film range and where it lies in the films that come with the header table. */
struct AlternativeRange {
	uint16 first, last, altFirst, altLast;
};

/** Moves a frames command onto its alternative range when `ranges` lists it. */
template<size_t N>
void useAlternativeRange(DashwickSequence::Command &command, const AlternativeRange (&ranges)[N]) {
	if (command.op != DashwickSequence::kPlayFrames)
		return;
	for (const AlternativeRange &range : ranges) {
		if (command.a == range.first && command.b == range.last) {
			command.a = range.altFirst;
			command.b = range.altLast;
			return;
		}
	}
}

/**
 * The base of the end scenes: a scene without hotspots, walking or verbs
 * that plays films, narration and pictures, and is busy for its whole life.
 */
class DashwickPresentationScene : public DashwickScene {
public:
	DashwickPresentationScene(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	                          DashwickGameType type);

	/** Keeps the room and makes the screen; each scene then loads its own. */
	bool load(uint16 room) override;
	void start(uint32 now) override;
	void click(Common::Point, DashwickVerb, uint8) override {}
	void setCameraX(int) override {}
	int roomWidth() const override { return 1024; }
	Graphics::ManagedSurface &screen() override { return _screen; }
	uint8 hotspotAt(Common::Point) const override { return 0; }
	Common::U32String actionCaption(uint8, DashwickVerb, uint8) const override { return Common::U32String(); }
	const Common::U32String &committedCaption() const override { return _empty; }
	bool busy() const override { return true; }
	bool speaking() const override { return !subtitle().empty(); }
	bool playingVideo() const override { return true; }
	void sayInventory(const DashwickInventory::Reply &) override {}
	void setOptions(bool, bool) override {}
	void captureState(DashwickSaveState &state) const override;
	bool restoreState(const DashwickSaveState &state, uint32 now, bool resuming) override;

	uint32 clock() const { return _now; }

protected:
	/** Loads stage `stage` of the stage texts under `label`. */
	bool loadTexts(uint32 stage, const char *label);

	DashwickAudio &_audio;
	const DashwickStrings &_strings;
	Common::CodePage _codePage;
	Graphics::ManagedSurface _screen;
	SceneTextStore _texts;
	uint32 _now = 0;
	Common::U32String _empty;
};

/** End scene 9010: the campus pan, the farewell, the closing film, the credits. */
class Scene9010 : public DashwickPresentationScene {
public:
	enum Step : uint8 { kPan, kGesture, kFarewellFilm, kRise, kClosingFilm, kCredits, kMusicEnd, kLeave };

	Scene9010(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	bool load(uint16 room) override;
	void resume() override;
	void update(uint32 now, int pan, bool inventoryOpen) override;
	void draw() override;
	void skipVideo() override;
	void skipSpeech() override { _sequence.skipSpeech(); }
	const Common::U32String &subtitle() const override { return _sequence.subtitle(); }
	uint8 subtitleColor() const override { return _sequence.subtitleColor(); }

	uint8 step() const { return _step; }
	Common::Point pan() const { return Common::Point((int16)_panX, (int16)_panY); }
	uint frame() const { return _frame; }
	const Common::Array<DashwickSequence::Command> &commands() const { return _commands; }

private:
	void enter(uint8 step);
	void buildFarewell();
	void buildClosingFilm();

	DashwickSequence _sequence;
	Common::Array<DashwickSequence::Command> _commands;
	DashwickCredits _credits;
	Graphics::ManagedSurface _panorama;
	DashwickAnimation _animation;
	Common::Array<byte> _patch;
	uint8 _step = kPan;
	uint32 _stepStart = 0;
	uint16 _panX = 768;
	uint16 _panY = 300;
	uint _frame = 0;
	bool _altFilms = false;
};

/** End scene 9020: the narrator's closing lines between the two ending films. */
class Scene9020 : public DashwickPresentationScene {
public:
	Scene9020(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	bool load(uint16 room) override;
	void resume() override;
	void update(uint32 now, int pan, bool inventoryOpen) override;
	void draw() override;
	void skipVideo() override;
	void skipSpeech() override;
	const Common::U32String &subtitle() const override;
	uint8 subtitleColor() const override;

	uint8 phase() const { return _phase; }
	const Common::Array<DashwickSequence::Command> &commands() const { return _commands; }

private:
	bool filmPhase() const { return _phase == 1 || _phase == 3; }
	void narrate(uint8 group);

	DashwickSequence _sequence;
	DashwickOpening _opening;
	Common::Array<DashwickSequence::Command> _commands;
	uint8 _phase = 0;
};

/** Whether chapter 6's music file holds a cue 10 the teaser can play. */
bool teaserMusicUsable(Common::SeekableReadStream &music);

/** End scene 9030: the close-up, the beach and its closing lines, and the teaser. */
class Scene9030 : public DashwickPresentationScene {
public:
	enum Step : uint8 { kCloseUp = 0, kTeaser = 12, kOver = 13 };

	Scene9030(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	bool load(uint16 room) override;
	void resume() override;
	void update(uint32 now, int pan, bool inventoryOpen) override;
	void draw() override;
	void skipVideo() override;
	void skipSpeech() override;
	bool speaking() const override { return _speech.shown(); }
	bool escaped() const override { return _step == kOver; }
	const Common::U32String &subtitle() const override;
	uint8 subtitleColor() const override;

	uint8 step() const { return _step; }
	uint scroll() const { return _scroll; }
	uint wave() const { return _wave; }
	uint heroFrame() const;
	bool secondRound() const { return _secondRound; }
	bool teaserRunning() const { return _sequence.running(); }
	uint teaserFrame() const { return _sequence.currentFrame(); }
	const Common::Array<DashwickSequence::Command> &commands() const { return _commands; }

private:
	void enter(uint8 step);
	void startTeaser();
	void speakLine(uint8 n);
	void speakRecord();
	void endRecord();
	bool lineOver() const { return _record == 0; }
	void beachLife();
	uint lipSyncIndex() const;

	Common::RandomSource _random;
	DashwickSpeech _speech;
	DashwickSequence _sequence;
	Common::Array<DashwickSequence::Command> _commands;
	Graphics::ManagedSurface _beach;
	DashwickAnimation _animations[12];
	Common::U32String _captions[2];
	uint8 _step = kCloseUp;
	uint32 _stepStart = 0;
	uint32 _beachStart = 0;
	uint32 _waveTick = 0;
	uint32 _soundTick = 0;
	uint _heroIndex = 0;
	uint _scroll = 0;
	bool _secondRound = false;
	uint _wave = 0;
	uint16 _record = 0;
	uint16 _lastRecord = 0;
	uint16 _speechId = 0;
	uint8 _colour = 11;
};

} // namespace Dashwick
} // namespace Velmora

#endif
