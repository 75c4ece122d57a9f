#ifndef VELMORA_DASHWICK_UI_INTERROGATION_H
#define VELMORA_DASHWICK_UI_INTERROGATION_H

#include "common/codepage.h"
#include "common/random.h"
#include "common/types.h"
#include "graphics/managed_surface.h"

#include "chunk_archive.h"
#include "dashwick/film/speech.h"
#include "dashwick/graphics/animation.h"
#include "stage_text.h"

#include <memory>

namespace Audio {
class Mixer;
} // namespace Audio

namespace Velmora {

class DashwickAudio;

/**
 * The interrogation of the desert demo's scene 5030: three figures behind a
 * desk, one questioning and two answering, in one of four fixed speaker
 * orders of two or four phrases; each phrase speaks one line of its group,
 * chosen at random, with subtitles and lip sync while the others idle,
 * blink and gesture with a few sounds.
 */
class DashwickInterrogation {
public:
	static constexpr uint kFigures = 3;
	static constexpr uint kMaxPhrases = 4;

	DashwickInterrogation(Audio::Mixer *mixer, Common::CodePage codePage);
	~DashwickInterrogation();
	DashwickInterrogation(const DashwickInterrogation &) = delete;
	DashwickInterrogation &operator=(const DashwickInterrogation &) = delete;

	/** The backdrop, the figures and the texts; true at once when loaded before. */
	bool load();
	void start(uint32 now);
	void update(uint32 now);
	void draw(Graphics::ManagedSurface &screen) const;
	/** Ends the current record early: the next record of the cue, or the next phrase. */
	void skipSpeech();
	void stop();

	bool finished() const { return _phrase >= _phraseCount; }
	uint phrase() const { return _phrase; }
	uint phraseCount() const { return _phraseCount; }
	/** The speaker group of phrase `i`. */
	uint8 speaker(uint i) const { return i < kMaxPhrases ? _order[i] : 0; }
	uint16 record() const { return _record; }
	uint16 speechCue() const { return _speechCue; }
	const DashwickSpeech &speech() const { return _speech; }
	uint figureFrame(uint figure) const { return _figures[figure].frame; }
	bool figureAtRest(uint figure) const { return _figures[figure].atRest; }
	Common::RandomSource &random() { return _random; }
	DashwickAudio &audio() { return *_audio; }
	SceneTextStore &texts() { return _texts; }

private:
	struct Figure {
		DashwickAnimation animation;
		uint frame = 0;
		bool atRest = false;
		uint32 tickTime = 0;
	};

	void nextPhrase();
	void showRecord();
	void endRecord();
	void stepFigure(uint figure);
	bool chance(uint n) { return _random.getRandomNumber(n - 1) == 0; }
	uint speakingFigure() const;

	std::unique_ptr<DashwickAudio> _audio;
	Common::RandomSource _random;
	Common::CodePage _codePage;
	DashwickSpeech _speech;
	SceneTextStore _texts;
	Graphics::ManagedSurface _backdrop;
	Figure _figures[kFigures];
	uint8 _order[kMaxPhrases] = {};
	uint _phraseCount = 0;
	uint _phrase = 0;
	uint16 _record = 0;
	uint16 _lastRecord = 0;
	uint16 _speechCue = 0;
	uint32 _now = 0;
};

} // namespace Velmora

#endif
