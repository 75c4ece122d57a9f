// The Mega-CD sound device: the FM command ring, the music fader and CD audio, on a headless host.

#include "host_fixture.h"
#include "sound_files.h"

#include "resources/util.h"
#include "sound/sound_device_scd.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace GlimmarkTest;
using Glimmark::SegaSoundDevice;

class RecordingDriver : public Glimmark::FMDriver {
public:
	explicit RecordingDriver(std::vector<std::string> &log) : _log(log) {}
	void doCommand(uint8 cmd, int arg) override { _log.push_back("cmd " + std::to_string(cmd)); }
	uint8 status() override { return 0x42; }
	void setVolumeLevels(uint8 fader, uint8 cap) override {
		_log.push_back("levels " + std::to_string(fader) + " " + std::to_string(cap));
	}

private:
	std::vector<std::string> &_log;
};

class SoundDeviceTest : public HostFixture {
protected:
	void SetUp() override {
		HostFixture::SetUp();
		device = std::make_unique<SegaSoundDevice>(system, new RecordingDriver(log));
		ASSERT_EQ(device->init(nullptr), 0);
		device->update(); // applies the initial levels
		log.clear();
	}
	/** Frames until the fader reaches `level`, at most `limit`. */
	int framesUntil(uint8 level, int limit) {
		for (int frame = 1; frame <= limit; frame++) {
			device->update();
			if (device->fadeLevel() == level)
				return frame;
		}
		return limit + 1;
	}
	std::vector<std::string> commands() const {
		std::vector<std::string> result;
		for (const std::string &entry : log)
			if (entry.rfind("cmd", 0) == 0)
				result.push_back(entry);
		return result;
	}
	std::vector<std::string> log;
	std::unique_ptr<SegaSoundDevice> device;
};

TEST_F(SoundDeviceTest, CommandsReachTheDriverOneAFrame) {
	device->fmSendCommand(0x10, 1);
	device->fmSendCommand(0x11, 0);
	device->fmSendCommand(0xFF, 0); // a fade, never queued
	device->update();
	EXPECT_EQ(commands(), (std::vector<std::string>{"cmd 16"}));
	device->update();
	EXPECT_EQ(commands(), (std::vector<std::string>{"cmd 16", "cmd 17"}));
	device->update();
	EXPECT_EQ(commands().size(), 2u);
	EXPECT_LT(device->fadeLevel(), 0xFF) << "the fade runs";
	log.clear();
	device->fmSendCommand(0xF1, 1); // above 0xF0: queued, the fade goes on
	device->update();
	EXPECT_EQ(commands(), (std::vector<std::string>{"cmd 241"}));
	EXPECT_TRUE(device->faderFlags() & SegaSoundDevice::kFadeOut);
	EXPECT_EQ(device->fmGetStatus(), 0x42);
}

TEST_F(SoundDeviceTest, AFullRingDropsCommands) {
	for (int i = 0; i < 130; i++)
		device->fmSendCommand(i & 0x7F, 0);
	int delivered = 0;
	for (int i = 0; i < 140; i++) {
		log.clear();
		device->update();
		delivered += !log.empty() && log[0].rfind("cmd", 0) == 0;
	}
	EXPECT_EQ(delivered, SegaSoundDevice::kQueueSize - 1);
}

TEST_F(SoundDeviceTest, FaderSteps) {
	device->fmSendCommand(0xFF, 0);
	EXPECT_EQ(framesUntil(0, 200), 85) << "fade-out";
	device->fmSendCommand(0x20, 1);
	EXPECT_EQ(device->fadeLevel(), 0xFF) << "a music start restores the level";
	EXPECT_FALSE(device->faderFlags() & SegaSoundDevice::kFadeOut);

	device->duck();
	EXPECT_EQ(framesUntil(0x99, 300), 102);
	EXPECT_FALSE(device->faderFlags() & SegaSoundDevice::kDuck);
	device->unduck();
	EXPECT_LE(framesUntil(0xFF, 300), 300) << "unducking reaches full level exactly";
	EXPECT_FALSE(device->faderFlags() & SegaSoundDevice::kUnduck);
}

TEST_F(SoundDeviceTest, LevelsReachTheDriverThroughTheTable) {
	device->reduceVolume2(true);
	device->update();
	EXPECT_EQ(log, (std::vector<std::string>{"levels 255 205"}));
	log.clear();
	device->update();
	EXPECT_TRUE(log.empty()) << "unchanged levels are not sent again";
	EXPECT_EQ(SegaSoundDevice::faderTable(0x99), 0xe3);
}

TEST_F(SoundDeviceTest, CDWithoutATrack) {
	EXPECT_EQ(device->cdaGetTime(), Glimmark::Util::makeBCDTimeStamp(0, Glimmark::Util::kBCDCDTime));
	EXPECT_EQ(device->cdaGetCurTrack(), -1);
	EXPECT_FALSE(device->cdaPlay(5, 0)) << "the headless host has no track 5";
	EXPECT_EQ(device->cdaGetCurTrack(), -1);
	EXPECT_NE(fatalMessage([&] { device->cdaPlay(0, 0); }), "");
	device->pause(true);
	device->pause(false);
	EXPECT_EQ(device->cdaGetCurTrack(), -1);
}

} // namespace

namespace {

TEST_F(SoundDeviceTest, CDTimeAcrossAPause) {
	writeGameFile("track05.wav", silentWav(10));
	const uint32 start = system->getMillis();
	ASSERT_TRUE(device->cdaPlay(5, 0));
	EXPECT_EQ(device->cdaGetCurTrack(), 5);
	system->delayMillis(500);
	const uint32 at500 = Glimmark::Util::makeBCDTimeStamp(500, Glimmark::Util::kBCDCDTime);
	EXPECT_EQ(device->cdaGetTime(), at500);
	device->pause(true);
	EXPECT_FALSE(device->cdaIsPlaying());
	system->delayMillis(1000);
	EXPECT_EQ(device->cdaGetTime(), at500) << "a pause holds the position";
	device->pause(false);
	EXPECT_EQ(device->cdStartTime(), start + 988) << "13 × 76 ms";
	EXPECT_TRUE(device->cdaIsPlaying());
	EXPECT_EQ(device->cdaGetTime(), Glimmark::Util::makeBCDTimeStamp(512, Glimmark::Util::kBCDCDTime));
	device->cdaStop();
	EXPECT_EQ(device->cdaGetCurTrack(), -1);
	// A start position past the track's end starts nothing.
	EXPECT_FALSE(device->cdaPlay(5, Glimmark::Util::makeBCDTimeStamp(60000, Glimmark::Util::kBCDCDTime)));
}

} // namespace

// ---- The player's volumes, from the settings to the chips --------------------------

#include "audio/sega_sound_core.h"
#include "engine_fixture.h"
#include "sound/sound.h"

namespace {

using namespace GlimmarkTest;

/** The left output of a constant PCM tone on channel `ch` of `core`: the chip's level times the channel's volume / 256. */
int32 pcmToneLevel(Audio::SegaSoundCore &core, uint8 ch) {
	static const uint8 kTone[2] = {0xFE, 0xFF}; // one sample, then the loop back to it
	core.loadPCMData(0xF000, kTone, 2);
	core.playPCMChannel(ch, 0xF0, 0xF000, 0x0800, 0x0F, 0xFF);
	int32 out[2 * 4] = {};
	core.renderPCM(out, 4);
	core.stopPCMChannel(ch);
	return out[2 * 3];
}

TEST_F(StartedEngine, SoundSettingsReachTheChipVolumes) {
	struct Case {
		int mute;       // -1: no key
		int music, sfx; // -1: no key
		int wantMusic, wantSfx;
	};
	const Case cases[] = {
	    {0, 64, 32, 64, 32}, {-1, 256, 0, 256, 0}, {1, 200, 100, 0, 0}, {-1, -1, -1, 192, 192}, {0, 128, 256, 128, 256},
	};
	std::shared_ptr<Audio::SegaSoundCore> core = Audio::SegaSoundCore::acquire(system->getMixer());
	// The sample 0xFE is level 126; volume 0xFF and pan 0x0F put it on the left: 126 × 255 × 15 / 32.
	const auto level = [](int volume) { return (int32)((126 * 255 * volume * 15) >> 13); };
	for (const Case &c : cases) {
		setSoundKeys(c.mute, c.music, c.sfx);
		engine->syncSoundSettings();
		// PCM channels 0-3 are the device's effect channels, 4-7 play at the music volume.
		EXPECT_EQ(pcmToneLevel(*core, 4), level(c.wantMusic)) << "music " << c.music << " mute " << c.mute;
		EXPECT_EQ(pcmToneLevel(*core, 0), level(c.wantSfx)) << "effects " << c.sfx << " mute " << c.mute;
	}
	Audio::SegaSoundCore::release(core);
}

} // namespace
