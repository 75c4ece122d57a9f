// The sound engine's status blocks, CD restore and its save section, on a recording device.

#include "host_fixture.h"

#include "common/memstream.h"

#include "sound/sound.h"

#include <string>
#include <vector>

namespace {

using namespace GlimmarkTest;
using Glimmark::SoundEngine;

/** Records what reaches the device; status values are set by the test. */
class RecordingDevice : public Glimmark::SoundDevice {
public:
	int init(Audio::Mixer *) override { return initResult; }
	void update() override { updates++; }
	void pause(bool p) override { log.push_back(p ? "pause" : "resume"); }
	bool cdaPlay(int track, uint32 time) override {
		log.push_back("cda " + std::to_string(track) + " " + std::to_string(time));
		return cdaWorks;
	}
	void cdaStop() override { log.push_back("cda stop"); }
	bool cdaIsPlaying() const override { return track != -1; }
	uint32 cdaGetTime() const override { return cdTime; }
	int8 cdaGetCurTrack() const override { return track; }
	void fmSendCommand(int cmd, int arg) override { log.push_back("fm " + std::to_string(cmd) + " " + std::to_string(arg)); }
	uint8 fmGetStatus() const override { return fmStatus; }
	void pcmSendCommand(int cmd, int arg) override {
		log.push_back("pcm " + std::to_string(cmd) + " " + std::to_string(arg));
	}
	void pcmInitSound(int resource) override { log.push_back("pcm init " + std::to_string(resource)); }
	uint8 pcmGetStatus() const override { return pcmStatus; }
	int16 pcmGetResourceId() const override { return resourceId; }
	void reduceVolume2(bool reduce) override { log.push_back(reduce ? "reduce" : "full"); }
	void setMusicVolume(int v) override { log.push_back("music " + std::to_string(v)); }
	void setSoundEffectVolume(int v) override { log.push_back("sfx " + std::to_string(v)); }

	std::vector<std::string> log;
	int initResult = 0;
	bool cdaWorks = true;
	int updates = 0;
	int8 track = -1;
	uint32 cdTime = 0;
	uint8 fmStatus = 0;
	uint8 pcmStatus = 0;
	int16 resourceId = -1;
};

class SoundEngineTest : public ::testing::Test {
protected:
	// The fixture keeps `dev` after handing it to the engine, so tests can set the status values
	// it reports and read its log.
	SoundEngineTest() : dev(new RecordingDevice), sound(nullptr, Common::kPlatformSegaCD, 0, dev) {}
	// Serialises into a growable memory stream and copies the written bytes out, so each case
	// compares exact bytes.
	Bytes save(uint16 flags) {
		Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
		sound.saveState(out, flags);
		return Bytes(out.getData(), out.getData() + out.size());
	}
	RecordingDevice *dev;
	SoundEngine sound;
};

TEST_F(SoundEngineTest, FMStatusFollowsTheCommands) {
	struct Case {
		int cmd, kind;
		uint8 music, effect;
	};
	// Cases run in order on one engine, so status carries over. Kind 1 sets the music slot and
	// kind 2 the effect slot. 0x3D with kind 2 clears the effect. 0xFF with kind 1 clears only
	// music, and with kind 0 clears both. 0x05 with kind 0 leaves both alone.
	const Case cases[] = {{0x20, 1, 0x20, 0}, {0x31, 2, 0x20, 0x31}, {0x3D, 2, 0x20, 0}, {0x31, 2, 0x20, 0x31},
	                      {0xFF, 1, 0, 0x31},  {0x22, 1, 0x22, 0x31}, {0x05, 0, 0x22, 0x31}, {0xFF, 0, 0, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.cmd << " kind " << c.kind);
		sound.fmSendCommand(c.cmd, 0, c.kind);
		EXPECT_EQ(sound.fmGetStatus()[SoundEngine::kFMMusic], c.music);
		EXPECT_EQ(sound.fmGetStatus()[SoundEngine::kFMEffect], c.effect);
	}
}

TEST_F(SoundEngineTest, UpdateTakesTheDriverEventsOnce) {
	sound.fmSendCommand(0x20, 1, 1);
	sound.fmSendCommand(0x31, 0, 2);
	struct Case {
		uint8 driver;
		uint8 music, effect;
	};
	// An unchanged counter changes nothing, whatever the end bits say.
	const Case cases[] = {{0xC0, 0x20, 0x31}, {0x41, 0x20, 0}, {0x81, 0x20, 0}, {0x82, 0, 0}};
	// The low nibble of the driver status is an event counter, starting at 0. 0xC0 has counter 0,
	// so nothing happens. 0x41 is a new count with bit 0x40 set, which ends the effect. 0x81
	// repeats count 1 and is ignored. 0x82 is a new count with bit 0x80 set, which ends the music.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.driver);
		dev->fmStatus = c.driver;
		sound.update();
		EXPECT_EQ(sound.fmGetStatus()[SoundEngine::kFMMusic], c.music);
		EXPECT_EQ(sound.fmGetStatus()[SoundEngine::kFMEffect], c.effect);
		EXPECT_EQ(sound.fmGetStatus()[SoundEngine::kFMCounter], c.driver & 0x0F);
	}
	dev->pcmStatus = 6;
	dev->resourceId = 1234;
	sound.update();
	EXPECT_EQ(sound.pcmGetStatus()[SoundEngine::kPCMDevice], 6);
	EXPECT_EQ(sound.pcmResourceId(SoundEngine::kPCMResource), 1234);
}

// The expected head is the magic, then resource 0x0102 as big-endian bytes, block 1, music 0x20
// and the reduced-volume byte 1. A CD part may follow.
TEST_F(SoundEngineTest, SaveSectionByFlags) {
	dev->resourceId = 0x0102;
	sound.update();
	sound.pcmGetStatus()[SoundEngine::kPCMBlock] = 1;
	sound.fmSendCommand(0x20, 1, 1);
	sound.reduceVolume2(true);
	const Bytes head = {'G', 'L', 'M', 'K', 0x01, 0x02, 0x01, 0x20, 0x01};
	auto with = [&](Bytes tail) {
		Bytes all = head;
		all.insert(all.end(), tail.begin(), tail.end());
		return all;
	};
	struct Case {
		uint16 flags;
		int8 track;
		Bytes want;
	};
	// The CD part is one track byte, with 0xFF for no track, then the four time bytes 0x00123456.
	// Flag values 1, 2 and 6 drop the part entirely, while 4 keeps it.
	const Case cases[] = {{0, -1, with({0xFF})},
	                      {0, 5, with({0x05, 0x00, 0x12, 0x34, 0x56})},
	                      {4, 5, with({0x05, 0x00, 0x12, 0x34, 0x56})},
	                      {1, 5, head},
	                      {2, 5, head},
	                      {6, 5, head}};
	dev->cdTime = 0x123456;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "flags " << c.flags << " track " << (int)c.track);
		dev->track = c.track;
		const Bytes bytes = save(c.flags);
		EXPECT_EQ(bytes, c.want);

		SoundEngine loaded(nullptr, Common::kPlatformSegaCD, 0, new RecordingDevice);
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(loaded.loadState(in, c.flags));
		EXPECT_EQ(in.pos(), in.size());
		EXPECT_EQ(loaded.pcmResourceId(SoundEngine::kPCMResource), 0x0102);
		EXPECT_EQ(loaded.pcmResourceId(SoundEngine::kPCMSavedResource), 0x0102);
		EXPECT_EQ(loaded.pcmGetStatus()[SoundEngine::kPCMBlock], 1);
		EXPECT_EQ(loaded.fmGetStatus()[SoundEngine::kFMMusic], 0x20);
		EXPECT_EQ(loaded.fmGetStatus()[SoundEngine::kFMReducedVolume], 1);
		// The pending track and time are expected only when neither of the two low flag bits is
		// set and a track was playing. Otherwise they read as -1 and 0.
		const bool carried = !(c.flags & 3) && c.track != -1;
		EXPECT_EQ(loaded.pendingCDTrack(), carried ? c.track : -1);
		EXPECT_EQ(loaded.pendingCDTime(), carried ? 0x123456u : 0u);
	}
}

TEST_F(SoundEngineTest, LoadStopsSoundUnlessItIsTheTemporaryState) {
	// Flags 1 write no CD part, so loading with flags 0 needs the extra 0xFF track byte appended
	// below.
	const Bytes bytes = save(1);
	for (uint16 flags : {0, 1}) {
		dev->log.clear();
		Bytes copy = bytes;
		if (!flags)
			copy.push_back(0xFF);
		Common::MemoryReadStream in2(copy.data(), (uint32)copy.size());
		ASSERT_TRUE(sound.loadState(in2, flags));
		const std::vector<std::string> stops = {"pcm 255 0", "fm 255 0"};
		// Only a load with flags 0 stops sound, sending 255 to the PCM channel first and then to
		// FM.
		EXPECT_EQ(dev->log, flags ? std::vector<std::string>() : stops);
	}
}

TEST_F(SoundEngineTest, SavedTracksZeroAndBelowAreNone) {
	struct Case {
		uint8 track;
		int16 pending;
	};
	// The track byte is read as signed: 0 and anything with the top bit set mean no track, while
	// 0x01 to 0x7F are kept as they are.
	const Case cases[] = {{0x00, -1}, {0x80, -1}, {0xFE, -1}, {0x01, 1}, {0x7F, 127}};
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.track);
		// The nine head bytes are followed by the track byte and four time bytes. The time is
		// consumed even when the track means none, so the stream ends exactly.
		const Bytes bytes = {'G', 'L', 'M', 'K', 0, 0, 0, 0, 0, c.track, 0, 0, 0, 9};
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(sound.loadState(in, 0));
		EXPECT_EQ(sound.pendingCDTrack(), c.pending);
		EXPECT_EQ(in.pos(), in.size());
	}
}

TEST_F(SoundEngineTest, DamagedSectionsAreRefused) {
	const Bytes wrongMagic = {'G', 'L', 'M', 'X', 0, 0, 0, 0, 0, 0xFF};
	// Seven bytes stop short of the nine-byte head.
	const Bytes truncated = {'G', 'L', 'M', 'K', 0, 0, 0};
	for (const Bytes &bytes : {wrongMagic, truncated}) {
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_FALSE(sound.loadState(in, 0));
	}
}

TEST_F(SoundEngineTest, CDRestorePlaysThePendingTrackOnce) {
	// The time bytes 0, 1, 2, 3 form 0x00010203, which is 66051, the value the device logs.
	const Bytes bytes = {'G', 'L', 'M', 'K', 0, 0, 0, 0, 0, 3, 0, 1, 2, 3};
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	ASSERT_TRUE(sound.loadState(in, 0));
	dev->log.clear();
	sound.cdaRestore();
	sound.cdaRestore();
	// Restore first stops the CD and then plays the pending track. The second call logs nothing,
	// so the pending track is consumed.
	EXPECT_EQ(dev->log, (std::vector<std::string>{"cda stop", "cda 3 66051"}));
	dev->log.clear();
	sound.cdaPlay(4);
	// Track 4 reaches the device as 3, always from time 0.
	EXPECT_EQ(dev->log, (std::vector<std::string>{"cda 3 0"}));
}

/** Failures show the host's error dialog: these run on a headless host. */
using SoundEngineOnHost = HostFixture;

TEST_F(SoundEngineOnHost, FailedCDTrackIsFatalWithItsDeviceNumber) {
	RecordingDevice *dev = new RecordingDevice;
	dev->cdaWorks = false;
	SoundEngine sound(nullptr, Common::kPlatformSegaCD, 0, dev);
	// The message gives the device's track number, 3, not the 4 that was asked for.
	EXPECT_EQ(fatalMessage([&] { sound.cdaPlay(4); }),
	          "Failed to start Audio CD track no. 3. Please check the documentation on how to use Audio CD tracks "
	          "in Quarnel.");
}

TEST_F(SoundEngineOnHost, DeviceStartFailuresAreRefused) {
	for (int result : {0, 1, 2, 3}) {
		RecordingDevice *dev = new RecordingDevice;
		dev->initResult = result;
		SoundEngine sound(nullptr, Common::kPlatformSegaCD, 0, dev);
		// Only a device init result of 0 lets the engine start.
		EXPECT_EQ(sound.init(nullptr), result == 0) << result;
	}
	// This engine is built for DOS without a device, and its init reports failure.
	SoundEngine otherPlatform(nullptr, Common::kPlatformDOS, 0);
	EXPECT_FALSE(otherPlatform.init(nullptr));
}

} // namespace
