// Fuzzes loading a saved game: the input is the stream after the host's save
// header. Every resource it names is served from a few small built-in ones
// (script programs, a picture, a palette, a sound); a game that loads is saved
// again.

#include "backend/headless/headless_system.h"

#include "brimlock.h"
#include "resources/resource_manager.h"
#include "sound/audio_slots.h"

#include "brimlock_fuzz.h"

#include <vector>

namespace {

void putWord(std::vector<byte> &out, uint32 value) {
	out.push_back((byte)value);
	out.push_back((byte)(value >> 8));
}

void putLong(std::vector<byte> &out, uint32 value) {
	putWord(out, value & 0xFFFF);
	putWord(out, value >> 16);
}

void putTag(std::vector<byte> &out, const char *tag) {
	out.insert(out.end(), tag, tag + 4);
}

/**
 * An animation of one element without commands, no cels, and 16 frame lists
 * of one frame each: enough for actors, items, the inventory bar and a face.
 */
void putAnimation(std::vector<byte> &out) {
	const uint32 kLists = 16;
	const uint32 elements = 16, cels = elements + 6, frames = cels + 4, end = frames + kLists * 4 + kLists * 10;
	for (uint32 start : {elements, cels, frames, end})
		putLong(out, start);
	putLong(out, 4); // the element table
	putWord(out, 0); // no flags, no commands
	putLong(out, 4); // an empty cel table
	for (uint32 i = 0; i < kLists; i++)
		putLong(out, kLists * 4 + i * 10);
	for (uint32 i = 0; i < kLists; i++) {
		putWord(out, 1 << 8); // one frame
		putWord(out, 0);      // element 0
		putWord(out, 1);      // one tick
		putLong(out, 0);      // at the origin
	}
}

/** Small resources of each kind a saved game names, whatever their pak name and slot. */
class BuiltinLoader : public Brimlock::ResourceLoader {
public:
	byte *load(const Common::String &, int16, int16 type, uint32 &size) override {
		std::vector<byte> data;
		switch (type) {
		case 0:
		case 10: // two scripts of 30 words each
			putWord(data, 2);
			putWord(data, 32);
			data.resize(data.size() + 120, 0);
			break;
		case 1: // a 16 x 8 picture
			putWord(data, 16);
			putWord(data, 8);
			data.resize(data.size() + 128, 7);
			break;
		case 6:
			data.resize(768, 9);
			break;
		case 2:
		case 4:
		case 9:
		case 11:
		case 14:
			putAnimation(data);
			break;
		case 12: // 64 samples of 8-bit mono
			putTag(data, "RIFF");
			putLong(data, 36 + 64);
			putTag(data, "WAVE");
			putTag(data, "fmt ");
			putLong(data, 16);
			putWord(data, 1);
			putWord(data, 1);
			putLong(data, 11025);
			putLong(data, 11025);
			putWord(data, 1);
			putWord(data, 8);
			putTag(data, "data");
			putLong(data, 64);
			data.resize(data.size() + 64, 0x80);
			break;
		default:
			data.resize(4, 0);
			break;
		}
		size = (uint32)data.size();
		byte *copy = (byte *)malloc(size);
		memcpy(copy, data.data(), size);
		return copy;
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	BrimlockFuzz::setUp();
	static HeadlessSystem *system = nullptr;
	if (!system) {
		system = new HeadlessSystem();
		system->initBackend();
		system->initSize(640, 480);
		g_system = system;
	}
	if (size > 65536)
		return 0;
	ADGameDescription desc{};
	Brimlock::BrimlockEngine engine(system, &desc);
	engine.setupResources(new BuiltinLoader());
	try {
		// Sound and music slots over the mixer; no MIDI device, which takes long to open.
		engine._soundSlots = new Brimlock::SoundSlotTable(engine._resourceManager, system->getMixer());
		engine._musicSlots = new Brimlock::MusicSlotTable(engine._resourceManager, system->getMixer(), nullptr,
		                                                  engine._digitalMusic);
		std::unique_ptr<Common::MemoryReadStream> stream(BrimlockFuzz::copyStream(data, size));
		if (engine.loadGameStream(stream.get()).getCode() == Common::kNoError) {
			BrimlockFuzz::check(engine._gameStarted && engine._sceneActive);
			Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
			BrimlockFuzz::check(engine.saveGameStream(&out).getCode() == Common::kNoError);
		} else {
			BrimlockFuzz::check(!engine._gameStarted && !engine._sceneActive);
		}
	} catch (const Common::FatalError &) {
	}
	return 0;
}
