#ifndef VELMORA_DASHWICK_UI_ENDING_H
#define VELMORA_DASHWICK_UI_ENDING_H

#include "common/array.h"
#include "common/language.h"
#include "common/path.h"
#include "common/random.h"
#include "common/types.h"
#include "graphics/managed_surface.h"

#include "dashwick/graphics/animation.h"
#include "dashwick/ui/presentation.h"

#include <memory>

namespace Audio {
class Mixer;
} // namespace Audio

namespace Velmora {

class DashwickAudio;

/**
 * The demos' ending: a slideshow of every bitmap in the game folder, or the
 * closing scene with its animations, the promotional screenshots and the
 * final card with its blinking band. Any click ends it.
 */
class DashwickEnding : public DashwickPresentation {
public:
	enum State : uint8 { kScene = 0, kSlide = 1, kFinalCard = 2, kFinished = 3 };

	DashwickEnding(Audio::Mixer *mixer, Common::Language language);
	~DashwickEnding() override;

	bool load(bool slideshow);
	void start(uint32 now);
	void update(uint32 now);
	void draw(Graphics::ManagedSurface &screen) const;
	void skip(uint32 now);
	bool finished() const { return _state == kFinished; }

	void skipPresentation(uint32 now) override { skip(now); }
	bool clickSkipsPresentation() const override { return true; }

	uint8 state() const { return _state; }
	uint slideIndex() const { return _slideIndex; }
	int slotFrame(uint slot) const { return slot < kSlots ? _slots[slot].frame : -1; }
	bool slotRunning(uint slot) const { return slot < kSlots && _slots[slot].running; }

private:
	static const uint kSlots = 7;

	struct Slot {
		DashwickAnimation animation;
		uint frames = 0;
		int frame = 0;
		bool running = false;
	};

	void nextSlide(uint32 now);
	/** Opens and checks screenshot `index`; true when it is shown. */
	bool openSlide(uint index);
	void tick();
	/** A slot that runs from time to time: starts by chance, then runs to its end once. */
	void tickOccasional(Slot &slot, uint chance);
	void drawCard(Graphics::ManagedSurface &screen, uint32 t) const;

	Audio::Mixer *_mixer;
	std::unique_ptr<DashwickAudio> _audio;
	Common::RandomSource _random;
	Common::Language _language;
	bool _slideshow = false;
	Common::Array<Common::Path> _slidePaths;
	Graphics::ManagedSurface _backdrop;
	Graphics::ManagedSurface _finalCard;
	Graphics::ManagedSurface _slide;
	Graphics::ManagedSurface _skipIcon;
	Slot _slots[kSlots];
	Common::Array<byte> _patches[2];
	uint8 _state = kFinished;
	uint _slideIndex = 0;
	uint32 _slideStart = 0;
	uint32 _now = 0;
	uint32 _lastTick = 0;
	uint32 _fadeStart = 0;
	uint32 _fadeLength = 0;
	uint32 _musicEnd = 0;
};

} // namespace Velmora

#endif
