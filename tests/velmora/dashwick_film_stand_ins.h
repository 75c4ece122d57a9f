#ifndef TESTS_VELMORA_DASHWICK_FILM_STAND_INS_H
#define TESTS_VELMORA_DASHWICK_FILM_STAND_INS_H

// A film player for room tests whose films and portraits are stand-ins:
// every film loads (its name is recorded) and has its count of ready frames
// (2000 unless told), shown ten a second; every portrait is ready.

#include "dashwick/film/sequence.h"
#include "dashwick/film/video.h"

#include <string>
#include <vector>

namespace DashwickStandIns {

using Velmora::DashwickAudio;
using Velmora::DashwickFilmPortrait;
using Velmora::DashwickSequence;
using Velmora::DashwickVideo;

/** A film of `frames` frames that plays nothing but loads whatever it is asked. */
class StandInFilm : public DashwickVideo {
public:
	StandInFilm(std::vector<std::string> &loads, uint frames) : _loads(loads), _frames(frames) {}
	bool load(const char *name) override {
		_loads.push_back(name);
		_loaded = true;
		return true;
	}
	void close() override { _loaded = false; }
	bool loaded() const override { return _loaded; }
	uint frameCount() const override { return _loaded ? _frames : 0; }
	Readiness prepareFrame(uint frame, uint) override { return frame < frameCount() ? kReady : kFailed; }
	Readiness prefetchFrame(uint frame, uint) override { return frame < frameCount() ? kReady : kFailed; }
	uint frameAtTime(uint32 ms) const override { return ms / 100; }
	void draw(Graphics::ManagedSurface &, const Common::Rect &) const override {}

private:
	std::vector<std::string> &_loads;
	uint _frames;
	bool _loaded = false;
};

class StandInPortrait : public DashwickFilmPortrait {
public:
	bool load(char, uint) override { return true; }
	DashwickVideo::Readiness prepare(uint, uint) override { return DashwickVideo::kReady; }
	bool draw(Graphics::ManagedSurface &, const Common::Rect &, uint, uint) override { return true; }
	void close() override {}
};

class StandInSequence : public DashwickSequence {
public:
	StandInSequence(DashwickAudio &audio, std::vector<std::string> &loads, uint frames = 2000)
	    : DashwickSequence(audio, Common::kWindows1252, "test"), _loads(loads), _frames(frames) {}

protected:
	DashwickVideo *createVideo() override { return new StandInFilm(_loads, _frames); }
	DashwickFilmPortrait *createPortrait() override { return new StandInPortrait(); }

private:
	std::vector<std::string> &_loads;
	uint _frames;
};

} // namespace DashwickStandIns

#endif
