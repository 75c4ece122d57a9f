// Talkie speech: a sample per page, the speech channel, and the lip-synced face.

#include "fixtures.h"

#include "audio/mixer.h"
#include "support/warning_capture.h"

#include "gfx/screen.h"
#include "resources/basic_resources.h"
#include "sound/talkie.h"

#include <gtest/gtest.h>

using namespace BrimlockTest;

namespace {

const int kFacePictures = 20;
const int kFaceX = 10;
const int kFaceY = 100;

/** Face picture n draws one pixel of colour n + 1 at (face x + n, face y). */
Bytes buildFace() {
	std::vector<ElementSpec> elements;
	std::vector<CelSpec> cels;
	std::vector<std::vector<FrameSpec>> lists;
	for (int n = 0; n < kFacePictures; n++) {
		elements.push_back({0, {{1, (uint16_t)n, {{(int16_t)n, 0}}}}});
		cels.push_back({1, 1, encodeCel(1, 1, {(uint8_t)(n + 1)})});
		lists.push_back({{(int16_t)n, 1, 0, 0}});
	}
	return buildAnimation(elements, cels, lists);
}

struct ChannelSpec {
	bool flag;
	int16_t parent;
	int16_t multiplier;
	std::vector<std::pair<uint8_t, uint8_t>> items; // index, duration
};

Bytes buildLipSync(uint32_t timeScale, const std::vector<ChannelSpec> &channels) {
	const Bytes wav = buildWav(400);
	Writer w;
	w.str("x").u8(0).u32((uint32_t)wav.size() + 4).raw(wav).u32(timeScale).u32(4 * (uint32_t)channels.size());
	for (const ChannelSpec &c : channels) {
		w.u32(2 * (uint32_t)c.items.size()).u8(c.flag).u16((uint16_t)c.parent).u16((uint16_t)c.multiplier);
		for (const auto &item : c.items)
			w.u8(item.first).u8(item.second);
	}
	return w.bytes;
}

class TalkieFixture : public ::testing::Test {
protected:
	void SetUp() override {
		loader.add("ETQTEXT", 0, 3, buildText({{"SAY", true, 40, {{"one"}, {"two"}, {"three"}}}}, "XSPEECH"));
		for (int16 slot = 40; slot < 43; slot++)
			loader.add("ESPEECH", slot, 16, buildWav(300 + slot));
		// Channel 0 drives; channel 1 is its child (flag clear, multiplier 4); channel 2 has its flag set.
		loader.add("ESPEECH", 50, 16,
		           buildLipSync(5, {{false, -1, 0, {{3, 3}, {1, 2}}},
		                            {false, 0, 4, {{2, 1}}},
		                            {true, 0, 4, {{2, 1}}}}));
		loader.add("FACE", 0, 14, buildFace());
		textSlot = cache.load<Brimlock::TextResource>("ETQTEXT", 0, 3);
		talkie._getTicks = [this] { return now; };
	}

	/** Which face pictures show, read off their pixels. */
	std::vector<int> shownPictures() {
		std::vector<int> shown;
		for (int n = 0; n < kFacePictures; n++)
			if (screen.getPixel(kFaceX + n, kFaceY) == n + 1)
				shown.push_back(n);
		return shown;
	}

	MemoryLoader loader;
	Brimlock::ResourceManager cache{&loader};
	Audio::Mixer mixer{11025};
	Brimlock::Screen screen{nullptr};
	Brimlock::TalkieSpeech talkie{&cache, &mixer, &screen, 'E'};
	int16 textSlot = -1;
	uint32 now = 1000;
};

} // namespace

TEST_F(TalkieFixture, EachPagePlaysTheNextSample) {
	int16 sample = 40;
	uint32 endTicks = 0;
	for (int16 page = 0; page < 3; page++) {
		talkie.updateTalkieSpeech(sample, endTicks, textSlot);
		EXPECT_EQ(sample, 41 + page);
		EXPECT_EQ(cache.getPakSlot(talkie._speechCacheSlot), 40 + page);
		EXPECT_EQ(cache.getPakName(talkie._speechCacheSlot), "ESPEECH");
		EXPECT_TRUE(mixer.isSoundHandleActive(talkie._speechSoundHandle));
		EXPECT_GT(endTicks, now);
		talkie.updateTalkieSpeech(sample, endTicks, textSlot); // the same page goes on
		EXPECT_EQ(sample, 41 + page);
		talkie.setVoicesMuted(true);
		EXPECT_EQ(mixer.getChannelVolume(talkie._speechSoundHandle), 0);
		talkie.setVoicesMuted(false);
		EXPECT_EQ(mixer.getChannelVolume(talkie._speechSoundHandle), 255);
		talkie.stopTalkieSpeech();
		EXPECT_FALSE(mixer.isSoundHandleActive(talkie._speechSoundHandle));
	}
	int16 none = -1;
	talkie.updateTalkieSpeech(none, endTicks, textSlot);
	EXPECT_FALSE(talkie._speechStarted);
}

TEST_F(TalkieFixture, FaceChannelsPickTheirPictures) {
	talkie.startLipSync("FACE", 0, 3, 7, kFaceX, kFaceY);
	int16 sample = 50;
	uint32 endTicks = 0;
	talkie.updateTalkieSpeech(sample, endTicks, textSlot);
	ASSERT_EQ(talkie._lipSyncChannelStatus.size(), 3u);
	// Every channel's first item begins on the first update; channel 0 (no parent) is not drawn.
	EXPECT_EQ(talkie._lipSyncChannelStatus[0].itemNumber, 1);
	EXPECT_EQ(talkie._lipSyncChannelStatus[0].ticksLeft, 15);
	EXPECT_EQ(shownPictures(), (std::vector<int>{0, 2, 14})); // base, flag set: 2, child: 4 x 3 + 2

	// Fifteen ticks later the driving channel begins its second item, one per update.
	screen.clear();
	now += 15;
	talkie.updateTalkieSpeech(sample, endTicks, textSlot);
	EXPECT_EQ(talkie._lipSyncChannelStatus[0].itemNumber, 2);
	EXPECT_EQ(shownPictures(), (std::vector<int>{0, 2, 6}));

	// Right after a load nothing advances and the sample waits.
	talkie.stopTalkieSpeech();
	talkie._gameJustLoaded = true;
	sample = 50;
	now += 100;
	talkie.updateTalkieSpeech(sample, endTicks, textSlot);
	EXPECT_EQ(talkie._lipSyncChannelStatus[0].itemNumber, 0);
	EXPECT_FALSE(mixer.isSoundHandleActive(talkie._speechSoundHandle));
	talkie._gameJustLoaded = false;
	talkie.updateTalkieSpeech(sample, endTicks, textSlot);
	EXPECT_TRUE(mixer.isSoundHandleActive(talkie._speechSoundHandle));

	talkie.stopTalkieSpeech();
	talkie.stopLipSync();
	EXPECT_EQ(talkie._lipSyncScriptIndex, -1);
	EXPECT_EQ(talkie._lipSyncActorIndex, -1);
	EXPECT_EQ(talkie._lipSyncAnimationCacheSlot, -1);
}

TEST_F(TalkieFixture, SpeechKeepsItsClassAndRestoredStatusesMustFit) {
	// The same sample first as plain speech, then with the face: two slots, never one read as the other.
	int16 sample = 50;
	uint32 endTicks = 0;
	talkie.updateTalkieSpeech(sample, endTicks, textSlot);
	const int16 plainSlot = talkie._speechCacheSlot;
	talkie.startLipSync("FACE", 0, 3, 7, kFaceX, kFaceY);
	talkie.updateTalkieSpeech(sample, endTicks, textSlot); // the face shows its base only
	EXPECT_EQ(shownPictures(), (std::vector<int>{0}));
	talkie.stopTalkieSpeech();

	talkie._lipSyncChannelStatus = Common::Array<Brimlock::LipSyncChannelStatus>(7);
	talkie._lipSyncStatusRestored = true;
	sample = 50;
	talkie.updateTalkieSpeech(sample, endTicks, textSlot);
	EXPECT_NE(talkie._speechCacheSlot, plainSlot);
	EXPECT_EQ(talkie._lipSyncChannelStatus.size(), 3u);

	// Restored statuses that fit are kept.
	talkie.stopTalkieSpeech();
	Common::Array<Brimlock::LipSyncChannelStatus> restored(3);
	restored[0].itemNumber = 2;
	restored[0].ticksLeft = 9;
	talkie._lipSyncChannelStatus = restored;
	talkie._lipSyncStatusRestored = true;
	sample = 50;
	talkie.updateTalkieSpeech(sample, endTicks, textSlot);
	EXPECT_EQ(talkie._lipSyncChannelStatus[0].itemNumber, 2);
}
