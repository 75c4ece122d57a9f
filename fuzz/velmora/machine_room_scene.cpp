// Fuzzes the machine-room cut-scene over a fuzzed RESOURCE.C11: pictures,
// palettes and strips of any size, missing or damaged. The scene stops
// itself after a few polled events so each run presents a handful of frames.
//
// Input: a selector byte (the branch), the number of event polls before the
// scene is stopped, four bytes of generator state; the rest is the archive.

#include "chapter3/scene3110.h"
#include "velmora.h"

#include "velmora_fuzz.h"

namespace {

using namespace Velmora;

/** The scene with its event polls counted and cut short. */
class FuzzScene : public Scene3110 {
public:
	explicit FuzzScene(VelmoraEngine *engine) : Scene3110(engine) {}
	/** A fresh run: nothing read yet, `pollLimit` polls before the stop. */
	void restart(uint32 pollLimit) {
		forgetLoadedData();
		_polls = 0;
		_pollLimit = pollLimit;
	}
	bool pollEvents(bool skippable) override {
		if (++_polls > _pollLimit) {
			_stopRequested = true;
			return true;
		}
		return Scene3110::pollEvents(skippable);
	}
	bool open() { return openArchive("RESOURCE.C11"); }

private:
	uint32 _polls = 0;
	uint32 _pollLimit = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VelmoraFuzz::EngineSetUp &setUp = VelmoraFuzz::engineSetUp();
	if (size < 6 || size > 0x100000)
		return 0;
	static VelmoraEngine engine(setUp.system, &setUp.desc);
	const uint8 selector = data[0];
	const uint32 pollLimit = data[1] % 6;
	const uint32 seed = (uint32)data[2] | (uint32)data[3] << 8 | (uint32)data[4] << 16 | (uint32)data[5] << 24;
	VelmoraFuzz::ScopedInputArchive input("fuzz-c11", data + 6, (uint32)(size - 6), {"RESOURCE.C11"});
	// One scene serves every run: building its buffers is most of a run's cost.
	static FuzzScene scene(&engine);
	scene.restart(pollLimit);
	engine.gameplayState().gameplayState = selector & 1 ? 3110 : 3111;
	switch (selector % 6) {
	case 0:
	case 1:
		scene.play();
		break;
	case 2:
		if (scene.open())
			scene.runMachineRoomSequence();
		break;
	case 3:
		if (scene.open())
			scene.runExteriorStormReturnSequence();
		break;
	default: {
		// The machine room's state steps on its own from any generator state.
		if (!scene.open())
			break;
		scene.setRandomState(seed);
		scene.palette().resize(selector & 8 ? 768 : 300);
		Scene3110::MachineRoomState state;
		for (int tick = 0; tick < 24; tick++) {
			scene.advanceMachineRoom(state, 10);
			scene.composeMachineRoomFrame(state, tick & 1);
		}
		break;
	}
	}
	return 0;
}
