// Drives the last chapter's rooms over arbitrary region tables, story bytes
// within their bounds, room states and animations of any frame count: the
// hotspot rewrites and every drawing hook must stay inside their tables and
// pictures.

#include "dashwick/rooms/chapter6/scene8090.h"
#include "dashwick/rooms/chapter6/scene8100.h"
#include "dashwick/rooms/chapter6/scene8130.h"
#include "dashwick/rooms/chapter6/scene8180.h"
#include "dashwick/rooms/chapter6/scene8190.h"
#include "dashwick/rooms/chapter6/scene8200.h"
#include "dashwick/rooms/chapter6/scene8210.h"
#include "dashwick/rooms/chapter6/scene8220.h"
#include "dashwick/rooms/chapter6/scene8226.h"
#include "dashwick/rooms/chapter6/scene8230.h"
#include "dashwick/rooms/chapter6/scene8240.h"
#include "dashwick/rooms/chapter6/scene8260.h"
#include "dashwick/rooms/chapter6/scene8263.h"
#include "dashwick/rooms/chapter6/scene8290.h"
#include "dashwick/rooms/chapter6/scene8300.h"
#include "dashwick/rooms/chapter6/scene8350.h"
#include "dashwick/rooms/chapter6/scene8370.h"
#include "dashwick/rooms/chapter6/scene8380.h"
#include "dashwick/rooms/chapter6/scene8400.h"
#include "dashwick/rooms/chapter6/scene8410.h"
#include "dashwick/rooms/chapter6/scene8420.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "graphics/managed_surface.h"

#include "../fuzz_support.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace Velmora;

/** The input read front to back; zeros once it is used up. */
struct Input {
	const uint8_t *data;
	size_t size;
	size_t at = 0;

	// Returns the next input byte and advances, or 0 without advancing once all `size` bytes are
	// read, so every room can keep reading past the end.
	uint8 byte() { return at < size ? data[at++] : 0; }
	// Builds a 16-bit value from two successive bytes, so it lies in 0..65535 and reads as 0 past
	// the end of the input.
	uint16 word() { return (uint16)(byte() | byte() << 8); }
	// Yields 0..bound-1, or 0 when `bound` is 0; for example, below(1537) gives 0..1536. Since
	// `word()` is at most 65535, bounds above 65536 never reach their upper values.
	uint32 below(uint32 bound) { return bound ? word() % bound : 0; }
};

// The bounds (highest value) of the chapter's story bytes, in block order.
const uint8 kFinaleMax[51] = {1, 1, 3, 1, 1, 2, 3, 2, 1, 2, 1, 3, 31, 1, 1, 3, 1, 1, 1, 1, 3, 1, 2, 2, 1, 1,
                              1, 1, 3, 1, 3, 1, 1, 1, 2, 1, 4, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 2, 1, 1, 1};

/** A room whose tables, story and animations the input fills. */
template<class Room>
struct FuzzRoom : Room {
	FuzzRoom(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings)
	    : Room(audio, inventory, strings, kDashwickFullGame) {}

	// Must run before the room-specific fields are set, since later reads in each `run` continue
	// from where it stops and some rooms overwrite what it set, such as the hero's x in room 8290.
	void fill(Input &in) {
		for (uint i = 0; i < ARRAYSIZE(kFinaleMax); ++i)
			this->_story.finale[i] = (uint8)(in.byte() % (kFinaleMax[i] + 1));
		// The region table gets 0..1536 entries of arbitrary bytes, so the hotspot and drawing
		// code sees tables that are empty, short or full.
		this->_table.resize(in.below(1537));
		for (byte &entry : this->_table)
			entry = in.byte();
		// The hero's position is 0..1023 by 0..599.
		this->_position = Common::Point((int16)in.below(1024), (int16)in.below(600));
		// Scaling by 37 spreads the clock from 0 up to 65535 * 37 = 2424795.
		this->_now = in.word() * 37u;
		this->loadedRoom = in.word();
		this->restoredContent = in.byte() & 1;
	}

	// Frame counts run from 1 to `frames` + 4: with 113 the animation has 1..116 frames, so a room
	// can meet an animation shorter or longer than the counts it draws with.
	static void animate(Input &in, DashwickAnimation &animation, uint frames) {
		const uint count = 1 + in.below(frames + 4);
		// The frames are all-zero data of 14 bytes each, so only the count varies; whether the
		// load succeeds is not checked.
		animation.load(Common::Array<byte>(count * 14, 0), count);
	}

	void draw(Input &in) {
		// Hotspots are rewritten from the filled story and tables before any drawing.
		this->applyCustomHotspotState();
		// Static, so the view is created once and reused by every run and every room; the format
		// is 16-bit 5-6-5 with red in the top bits.
		static Graphics::ManagedSurface view(DashwickRoomScene::kViewWidth, DashwickRoomScene::kViewHeight,
		                                     Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
		// Two passes with the clock advanced in between exercise time-dependent frame choices
		// twice.
		for (int pass = 0; pass < 2; ++pass) {
			this->_now += in.word();
			// The background and foreground hooks run only when the room's whole-frame composite
			// declines.
			if (!this->drawCustomComposite(view)) {
				this->drawCustomBackgroundComposite(view);
				this->drawCustomForegroundComposite(view);
			}
		}
	}
};

struct Fuzz8090 : FuzzRoom<Dashwick::Scene8090> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		// Frame limits are passed in the order the input fills the animations; reordering them
		// changes what later bytes mean.
		this->animate(in, this->_vivevFrames, 113);
		this->animate(in, this->_vivevPose, 100);
		this->animate(in, this->_heroTalkAnimation, 7);
		this->_vivevPoseFrame = in.byte();
		this->_vivevPoseTalkFrame = in.byte();
		this->_vivevInAnimation = in.byte() & 1;
		this->_sequenceState = in.below(6);
		this->_sequenceStart = in.word();
		this->draw(in);
	}
};

struct Fuzz8100 : FuzzRoom<Dashwick::Scene8100> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->animate(in, this->_doritaAnimation, 110);
		this->animate(in, this->_closeUpAnimation, 22);
		// The first position is drawn from 0..last, so it never exceeds `last`; the third argument
		// is independent of both.
		const uint last = in.below(Dashwick::Scene8100::kDoritaPositions);
		this->moveDorita(in.below(last + 1), last, in.below(Dashwick::Scene8100::kDoritaPositions));
		this->_doritaMoving = in.byte() & 1;
		this->_doritaBlink = in.byte() & 1;
		this->_closeUp = in.byte() & 1;
		this->_fadeState = (uint8)in.below(3);
		this->_fadeStart = in.word();
		this->draw(in);
		// Also runs the base scene's own draw after the custom hooks.
		this->DashwickRoomScene::draw();
	}
};

struct Fuzz8220 : FuzzRoom<Dashwick::Scene8220> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->animate(in, this->_vivevFrames, 107);
		this->animate(in, this->_arrivalAnimation, 33);
		this->animate(in, this->_carAnimation, 161);
		this->_carState = in.below(5);
		this->_carFrame = in.below(59);
		this->_arrivalFrame = in.below(22);
		this->_vivevHeld = in.byte() & 1;
		this->_screenBlack = in.byte() & 1;
		this->draw(in);
		// Both coordinates take any 16-bit value, negative ones included, so the floor-mask
		// adjustment sees targets far outside the room.
		Common::Point target((int16)in.word(), (int16)in.word());
		this->adjustCustomWalkTargetToFloorMask(target);
	}
};

struct Fuzz8380 : FuzzRoom<Dashwick::Scene8380> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->animate(in, this->_sushiAnimation, 173);
		this->animate(in, this->_antennaAnimation, 97);
		this->animate(in, this->_backdropAnimation, 953);
		for (DashwickAnimation &ambient : this->_ambientAnimations)
			this->animate(in, ambient, 48);
		// The position may run up to seven past the room's own count of positions.
		this->setSushi(in.below(11), in.below(Dashwick::Scene8380::kSushiPositions + 8));
		this->draw(in);
	}
};

struct Fuzz8130 : FuzzRoom<Dashwick::Scene8130> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->animate(in, this->_vivevFrames, 106);
		this->animate(in, this->_departureAnimation, 40);
		// The waiting picture exists only when this bit is set, so drawing runs both with and
		// without it.
		if (in.byte() & 1)
			this->_waitingPicture.create(8, 7, Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
		this->_departureRunning = in.byte() & 1;
		this->_departureFrame = in.byte();
		// The camera may sit anywhere from -1024 to 1023.
		this->_cameraX = (int)in.below(2048) - 1024;
		this->draw(in);
	}
};

struct Fuzz8180 : FuzzRoom<Dashwick::Scene8180> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->animate(in, this->_vivevFrames, 107);
		this->draw(in);
	}
};

struct Fuzz8190 : FuzzRoom<Dashwick::Scene8190> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->draw(in);
	}
};

struct Fuzz8200 : FuzzRoom<Dashwick::Scene8200> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->animate(in, this->_backdropAnimation, 26);
		for (DashwickAnimation &gangster : this->_gangsterAnimations)
			this->animate(in, gangster, 125);
		// Each gangster gets an arbitrary state, position, last taunt and pending flag.
		for (GangsterState &g : this->_gangsters) {
			g.state = in.below(12);
			g.position = in.word();
			g.lastTaunt = in.byte();
			g.answerPending = in.byte() & 1;
		}
		this->_gangsterMode = in.below(3);
		this->_tauntSpeaker = (uint8)in.below(3);
		// Up to seven gameplay steps with elapsed values 0..199 run before drawing.
		for (uint steps = in.below(8); steps; --steps)
			this->advanceCustomGameplayLoop(in.below(200));
		this->draw(in);
	}
};

struct Fuzz8240 : FuzzRoom<Dashwick::Scene8240> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		// Read before the animation because its frame limit depends on it: 152 when Rutger is
		// here, 48 otherwise.
		this->_rutgerHere = in.byte() & 1;
		this->animate(in, this->_figureAnimation, this->_rutgerHere ? 152 : 48);
		this->animate(in, this->_streetOverlay, 36);
		this->_figureState = in.below(4);
		this->_figureFrame = in.below(Dashwick::Scene8240::kRutgerSteps + 8);
		this->_rutgerArriving = in.byte() & 1;
		// The figure clock is set 0..1999 behind the current time, so the following step may find
		// a change due or not yet due.
		this->_figureClock = this->_now - in.below(2000);
		this->advanceCustomGameplayLoop(0);
		this->draw(in);
	}
};

struct Fuzz8300 : FuzzRoom<Dashwick::Scene8300> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->animate(in, this->_saturnAnimation, Dashwick::Scene8300::kSaturnFrames);
		this->_workshopVariant = (uint8)in.below(3);
		this->_saturnState = in.below(8);
		// The position may lie up to seven past the room's number of positions.
		this->_saturnPosition = (uint8)in.below(Dashwick::Scene8300::kSaturnPositions + 8);
		this->_saturnSummoned = in.byte() & 1;
		this->_cameraX = (int)in.below(700);
		this->_saturnClock = this->_now - in.below(2000);
		this->advanceCustomGameplayLoop(0);
		this->draw(in);
	}
};

struct Fuzz8420 : FuzzRoom<Dashwick::Scene8420> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->animate(in, this->_ginaAnimation, 74);
		this->animate(in, this->_cycleAnimation, 30);
		this->animate(in, this->_jitterAnimation, 30);
		this->animate(in, this->_nightmareFigureA, 56);
		this->animate(in, this->_nightmareFigureB, 56);
		// The four frame indices are raw bytes, 0..255, independent of how many frames each
		// animation received.
		this->_ginaFrame = in.byte();
		this->_figureBFrame = in.byte();
		this->_cycleFrame = in.byte();
		this->_jitterFrame = in.byte();
		this->_nightmareMode = in.byte() & 1;
		this->draw(in);
	}
};

} // namespace

struct Fuzz8350 : FuzzRoom<Dashwick::Scene8350> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->draw(in);
	}
};

struct Fuzz8410 : FuzzRoom<Dashwick::Scene8410> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->animate(in, this->_insectAnimation, 298);
		// The frame index reaches 319, past the at most 301 frames the insect animation can have.
		this->_insectFrame = in.below(320);
		this->_insectRoute = in.below(8);
		this->_insectMoving = in.byte() & 1;
		this->_insectSide = in.byte() & 1;
		this->_insectFlutter = in.byte() & 1;
		// The insect advances up to 255 times before drawing, carrying it along its route.
		for (uint steps = in.byte(); steps; --steps)
			this->advanceInsect();
		this->draw(in);
	}
};

struct Fuzz8210 : FuzzRoom<Dashwick::Scene8210> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->draw(in);
		Common::Point target((int16)in.word(), (int16)in.word());
		this->adjustCustomWalkTargetToFloorMask(target);
	}
};

struct Fuzz8226 : FuzzRoom<Dashwick::Scene8226> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->animate(in, this->_vivevFrames, 107);
		this->animate(in, this->_vivevOverlay, 161);
		for (uint steps = in.below(8); steps; --steps) {
			this->_now += in.word();
			this->advanceCustomGameplayLoop(0);
		}
		this->draw(in);
	}
};

struct Fuzz8230 : FuzzRoom<Dashwick::Scene8230> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->_record = findDashwickRoom(8230); // the puffs draw the hero in the room
		this->animate(in, this->_ambientAnimation, 36);
		this->animate(in, this->_rutgerAnimation, 101);
		this->animate(in, this->_pipeAnimation, 193);
		this->animate(in, this->_virerAnimation, 109);
		this->animate(in, this->_rutgerSmoke, 39);
		this->animate(in, this->_virerSmoke, 39);
		this->animate(in, this->_roomAnimation, 193);
		this->animate(in, this->_overlayAnimation, 193);
		this->_pipe = in.byte() & 1;
		// The count of positions depends on whether the pipe is in use, and the target may reach
		// seven past it.
		const uint positions = this->_pipe ? kPipePositions : kRutgerPositions;
		const uint last = in.below(positions);
		this->moveRutger(in.below(last + 1), last, in.below(positions + 8));
		this->_rutgerMoving = in.byte() & 1;
		this->_virerPosed = in.byte() & 1;
		// The action number lies in 411..416.
		this->_animationAction = (uint16)(411 + in.below(6));
		this->_animationFrames.resize(in.below(200));
		for (uint8 &frame : this->_animationFrames)
			frame = in.byte();
		this->_overlayFrames.resize(in.below(200));
		for (uint8 &frame : this->_overlayFrames)
			frame = in.byte();
		// The index reaches 259, which may pass the end of either frame list, as both hold at most
		// 199 entries.
		this->_animationIndex = in.below(260);
		this->draw(in);
	}
};

struct Fuzz8260 : FuzzRoom<Dashwick::Scene8260> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->draw(in);
		(void)this->hotspotName((uint8)in.byte());
	}
};

struct Fuzz8263 : FuzzRoom<Dashwick::Scene8263> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->animate(in, this->_boiler, 101);
		// With a limit of 1, this overlay gets 1..5 frames.
		this->animate(in, this->_steamLeverOverlay, 1);
		for (DashwickAnimation &gauge : this->_gauges)
			this->animate(in, gauge, 31);
		// Every gauge frame is a raw byte regardless of the gauge's frame count.
		for (uint8 &frame : this->_gaugeFrames)
			frame = in.byte();
		this->_boilerFrame = in.byte();
		// The boiler tick lags the clock by 0..399 before one gameplay step runs.
		this->_boilerTick = this->_now - in.below(400);
		this->advanceCustomGameplayLoop(0);
		this->draw(in);
	}
};

struct Fuzz8290 : FuzzRoom<Dashwick::Scene8290> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		// Overwrites the x that `fill` set with any 16-bit value, so the height lookup that
		// follows sees columns outside the room.
		this->_position.x = (int16)in.word();
		this->draw(in);
		(void)this->actorHeight();
	}
};

struct Fuzz8370 : FuzzRoom<Dashwick::Scene8370> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		// The floor is chosen before the animations are filled.
		this->_floor = in.byte() & 1;
		this->animate(in, this->_residentAnimation, 94);
		this->animate(in, this->_ambientAnimation, 20);
		this->animate(in, this->_antennaAnimation, 97);
		this->_residentPosition = in.below(140);
		this->_residentState = (uint8)in.below(5);
		this->_residentTalking = in.byte() & 1;
		this->_cameraX = (int)in.below(421);
		this->_cameraY = (int)in.below(201);
		// The resident steps up to 255 times from a position of 0..139.
		for (uint steps = in.byte(); steps; --steps)
			this->stepResident();
		this->draw(in);
		Common::Point target((int16)in.word(), (int16)in.word());
		this->adjustCustomWalkTargetToFloorMask(target);
	}
};

struct Fuzz8400 : FuzzRoom<Dashwick::Scene8400> {
	using FuzzRoom::FuzzRoom;

	void run(Input &in) {
		this->fill(in);
		this->animate(in, this->_doorAnimation, 3);
		this->animate(in, this->_ambientAnimation, 123);
		this->animate(in, this->_arrivalAnimation, 2);
		this->animate(in, this->_visitorBAnimation, 126);
		this->animate(in, this->_visitorAAnimation, 99);
		this->animate(in, this->_hidingAnimation, 111);
		this->animate(in, this->_lookoutAnimation, 39);
		this->_ambientFrame = in.below(130);
		this->_ambientReverse = in.byte() & 1;
		this->_doorFrame = in.below(5);
		this->_arrivalShown = in.byte() & 1;
		this->_hidingRunning = in.byte() & 1;
		this->_hidingFrame = in.below(120);
		this->_visitorsShown = in.byte() & 1;
		this->_visitorsTalking = in.byte() & 1;
		this->_visitorAFrame = in.below(40);
		this->_visitorBFrame = in.below(30);
		// Ranges from -1 to 43.
		this->_lookoutFrame = (int32)in.below(45) - 1;
		this->_cameraX = (int)in.below(1569);
		// A pan runs only when this bit is set, towards 0..1699 at a speed of 1..8.
		if (in.byte() & 1)
			this->panTo((int32)in.below(1700), 1 + (int32)in.below(8));
		for (uint steps = in.byte(); steps; --steps)
			this->stepAmbient();
		this->draw(in);
		// Runs after drawing, so it sees the state the frames left behind.
		this->advanceWatching();
		Common::Point target((int16)in.word(), (int16)in.word());
		this->adjustCustomWalkTargetToFloorMask(target);
	}
};

/** Makes room `Room`'s fuzzing stand-in and runs it over the input. */
template<class Room>
void fuzzRoom(DashwickAudio &audio, DashwickInventory &inventory, DashwickStrings &strings, Input &in) {
	// The room lives only for this statement, so each run starts with fresh room state apart from
	// the shared audio, inventory and strings passed in.
	Room(audio, inventory, strings).run(in);
}

/** The rooms the first byte picks from; seeds start with their room's index. */
using RoomRunner = void (*)(DashwickAudio &, DashwickInventory &, DashwickStrings &, Input &);
// Holds 21 entries, chosen by the first byte modulo 21; adding or reordering entries changes which
// room an existing input reaches.
const RoomRunner kRooms[] = {
	fuzzRoom<Fuzz8090>,
	fuzzRoom<Fuzz8100>,
	fuzzRoom<Fuzz8220>,
	fuzzRoom<Fuzz8380>,
	fuzzRoom<Fuzz8420>,
	fuzzRoom<Fuzz8180>,
	fuzzRoom<Fuzz8130>,
	fuzzRoom<Fuzz8190>,
	fuzzRoom<Fuzz8200>,
	fuzzRoom<Fuzz8240>,
	fuzzRoom<Fuzz8300>,
	fuzzRoom<Fuzz8350>,
	fuzzRoom<Fuzz8410>,
	fuzzRoom<Fuzz8210>,
	fuzzRoom<Fuzz8226>,
	fuzzRoom<Fuzz8230>,
	fuzzRoom<Fuzz8260>,
	fuzzRoom<Fuzz8263>,
	fuzzRoom<Fuzz8290>,
	fuzzRoom<Fuzz8370>,
	fuzzRoom<Fuzz8400>,
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// The support setup runs once per process, on the first input.
	static bool ready = false;
	if (!ready) {
		FuzzSupport::setUp();
		ready = true;
	}
	// Inputs over 64 KiB are skipped; shorter ones simply read as zeros once exhausted.
	if (size > 1 << 16)
		return 0;
	// The strings and audio persist across runs, while the inventory is built afresh for each
	// input.
	static DashwickStrings strings(Common::EN_ANY);
	static DashwickAudio audio(nullptr, false);
	DashwickInventory inventory(strings, kDashwickFullGame);
	Input in{data, size};
	try {
		// The first byte picks the room; every later byte is consumed by that room's `run`.
		kRooms[in.byte() % ARRAYSIZE(kRooms)](audio, inventory, strings, in);
	} catch (const Common::FatalError &) {
	}
	// A fatal error raised by a room ends the run quietly; any other exception is not caught here.
	return 0;
}
