// Fuzzes the sound players' offset tables: after a four-byte header the
// input is served as every sound archive at once (music, effect bank, speech
// and RESOURCE.000). Spans found must lie inside the file, music and resident
// spans must hold whole 16-bit samples, and the players then start what the
// header names and the mixer pulls their streams, which must never read
// outside their own span.
//
// Header: uint16 LE entry id, resident effect number, flags (bit 0 loop,
// bit 1 Italian speech, bit 2 demo effect map, bit 3 positional audio).

#include "backend/headless/headless_system.h"
#include "common/memstream.h"
#include "common/textconsole.h"

#include "sound/audio_players.h"

#include "velmora_fuzz.h"

namespace {

const uint32 kHeaderSize = 4;

using VelmoraFuzz::check;
using VelmoraFuzz::quiet;

void checkSpan(bool found, uint32 start, uint32 size, uint32 fileSize, bool wholeSamples) {
	if (!found)
		return;
	check(size > 0 && start <= fileSize && size <= fileSize - start);
	if (wholeSamples)
		check(size % 2 == 0);
}

void readTables(const uint8_t *file, uint32 fileSize, uint16 id, uint8 effect) {
	Common::MemoryReadStream stream(file, fileSize);
	const struct {
		const char *archive;
		Velmora::SoundTableKind kind;
		uint32 entries;
	} tables[] = {{"RESOURCE.M09", Velmora::SoundTableKind::kMusicCues, 100},
	              {"RESOURCE.S09", Velmora::SoundTableKind::kSamples, 1000},
	              {"RESOURCE.004", Velmora::SoundTableKind::kSamples, 4000}};
	for (const auto &table : tables) {
		for (uint32 entry : {(uint32)id, (uint32)id % table.entries, 0u}) {
			uint32 start = 0, size = 0;
			const bool found = Velmora::readSoundTableSpan(stream, table.archive, table.kind, table.entries, entry, start,
			                                               size);
			checkSpan(found, start, size, fileSize, table.kind == Velmora::SoundTableKind::kMusicCues);
		}
	}
	for (uint8 chunk : {(uint8)(effect % 100), (uint8)85, (uint8)98, effect}) {
		uint32 start = 0, size = 0;
		checkSpan(Velmora::readResidentEffectSpan(stream, 1, chunk, start, size), start, size, fileSize, true);
	}
}

void playEverything(uint16 id, uint8 effect, uint8 flags) {
	const bool loop = flags & 1;
	{
		Velmora::MusicPlayer music;
		Velmora::SoundBank0Player bank;
		Velmora::SpeechPlayer speech((flags & 2) ? Common::IT_ITA : Common::EN_ANY, true, flags & 8);
		Velmora::ResidentSoundEffectPlayer resident(flags & 4, flags & 8);
		music.playMusicCue(id % 100, 100, loop);
		bank.playSample(id % 1000, 150, loop);
		speech.playSampleAt(id, 700, 100, 100);
		resident.playSampleAt(effect % 17, 100, 0, 100);
		resident.playSample(1, 100);
		g_system->delayMillis(30);
		music.resumeLastCue();
		g_system->delayMillis(10);
	}
	// The players stopped their streams: nothing may still read the input.
	check(!g_system->getMixer()->hasActiveChannelOfType(Audio::Mixer::kMusicSoundType));
	check(!g_system->getMixer()->hasActiveChannelOfType(Audio::Mixer::kSFXSoundType));
	check(!g_system->getMixer()->hasActiveChannelOfType(Audio::Mixer::kSpeechSoundType));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static HeadlessSystem *system = nullptr;
	if (!system) {
		Common::setLogSink(quiet);
		system = new HeadlessSystem();
		system->initBackend();
		g_system = system;
	}
	if (size < kHeaderSize || size - kHeaderSize > 0xFFFFFFFFu)
		return 0;
	const uint16 id = (uint16)(data[0] | (data[1] << 8));
	const uint8 effect = data[2];
	const uint8 flags = data[3];
	const uint8_t *file = data + kHeaderSize;
	const uint32 fileSize = (uint32)(size - kHeaderSize);

	readTables(file, fileSize, id, effect);

	VelmoraFuzz::ScopedInputArchive input("fuzz-sound-input", file, fileSize,
	                                      {"RESOURCE.M09", "RESOURCE.S09", "RESOURCE.004", "RESOURCE.000"});
	playEverything(id, effect, flags);
	return 0;
}
