// One pass of the main loop during a movie: a 400 x 200 frame drawn at the
// main scene's picture box and a caption that falls due with it (shadow and
// text over the repainted backing), presented on the headless screen. The
// pass's own sleep of 10 ms is left out; the share is the time divided by
// the 10 ms a pass may take.

#include <benchmark/benchmark.h>

#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "common/textconsole.h"
#include "graphics/builtin_font.h"
#include "graphics/screen.h"
#include "graphics/surface.h"

#include "olm.h"

#include <memory>
#include <string>

namespace {

void quiet(const char *) {}

/** Frames that are always due: the picture is decoded once and handed out again. */
class EndlessMovie : public Olm::MovieDecoder {
public:
	EndlessMovie() {
		_frame.create(400, 200, Graphics::PixelFormat::createFormatARGB8888());
		for (int y = 0; y < 200; y++)
			for (int x = 0; x < 400; x++)
				*(uint32 *)_frame.getBasePtr(x, y) = 0xFF000000u | (uint32)(x * 0x10101 + y);
	}
	~EndlessMovie() override { _frame.free(); }
	bool loadStream(Common::SeekableReadStream *) override { return true; }
	void setSoundType(Audio::Mixer::SoundType) override {}
	bool setOutputPixelFormat(const Graphics::PixelFormat &) override { return true; }
	void start() override {}
	void stop() override {}
	bool rewind() override { return true; }
	void pauseVideo(bool) override {}
	bool isPaused() const override { return false; }
	uint32 getTime() const override { return 0; }
	bool needsUpdate() const override { return true; }
	bool endOfVideo() const override { return false; }
	const Graphics::Surface *decodeNextFrame() override {
		_current++;
		return &_frame;
	}
	int getCurFrame() const override { return _current; }

private:
	Graphics::Surface _frame;
	int _current = -1;
};

/** A caption record with one two-line caption per frame. */
Common::Array<byte> captionArchive() {
	std::string record;
	for (int frame = 0; frame < 1000; frame++)
		record += std::to_string(frame) + "\r\nThe caption's first line\r\nand its second one\r\n";
	Common::Array<byte> all;
	const uint32 size = (uint32)record.size();
	const byte header[44] = {0, 0, 0, 1, 0, 0, 0, 44, (byte)(size >> 24), (byte)(size >> 16), (byte)(size >> 8),
	                         (byte)size, 'M', 'E', 'S', '0', '0', '0', '1', '.', 'T', 'X', 'T'};
	for (byte b : header)
		all.push_back(b);
	for (char c : record)
		all.push_back((byte)c);
	return all;
}

void BM_MainLoopMovieFrameWithCaption(benchmark::State &state) {
	Common::setLogSink(quiet);
	ConfMan.clear();
	ConfMan.addGameDomain("olmbench");
	ConfMan.setActiveDomain("olmbench");
	HeadlessSystem *system = new HeadlessSystem("/tmp");
	g_system = system;
	system->initBackend();
	Olm::WendleGameDescription desc{};
	desc.desc.gameId = "olm";
	desc.desc.language = Common::JA_JPN;
	{
		Olm::OlmEngine vm(system, &desc);
		const Graphics::PixelFormat format = Graphics::PixelFormat::createFormatARGB8888();
		system->initSize(640, 480, &format);
		vm._screen = std::make_unique<Graphics::Screen>(640, 480, g_system->getScreenFormat());
		vm._captionFont = std::make_unique<Graphics::BitmapFont>(Graphics::kBuiltinFont10x20);
		vm._allBin = captionArchive();
		vm._screenMode = Olm::kScreenMainScene;
		vm._activeMovie = std::make_unique<EndlessMovie>();
		vm.loadTimedCaptionRecord(1);
		for (auto _ : state) {
			if (vm._nextCaptionTime == Olm::kNoCaptionFrame) {
				vm._activeMovie = std::make_unique<EndlessMovie>();
				vm.loadTimedCaptionRecord(1);
			}
			vm.presentMovieFrame();
		}
	}
	delete g_system;
	g_system = nullptr;
}

BENCHMARK(BM_MainLoopMovieFrameWithCaption)->Unit(benchmark::kMicrosecond);

} // namespace
