// One frame of the last chapter's busiest rooms (headless), against the
// loop's 16-ms frame: Sushi's room with its sixteen ambient loops, the
// 953-frame backdrop, Sushi, the antenna and the phone window playing its
// film, and the wide street of room 8400 (2592 pixels) with its door, loops,
// both visitors and the hero's lookout, the camera panning over it. Each
// frame is the room's logic for 16 ms of play, the drawing of the 1024 x 768
// picture and its copy to the host screen.

#include <benchmark/benchmark.h>

#include "common/textconsole.h"

#include "dashwick/rooms/chapter6/scene8380.h"
#include "dashwick/rooms/chapter6/scene8400.h"
#include "dashwick/rooms/room_scene.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

#include "dashwick_bench.h"

#include <vector>

namespace {

using namespace DashwickBench;

/** A room picture, its mask (all floor region 1) and region table. */
void roomChunks(std::vector<Bytes> &chunks, int width, int height) {
	Bytes runs;
	maskRun(runs, 1, (uint32)(width * height));
	Bytes table(1536, 0);
	table[1] = 1;       // walk zone
	table[768 + 1] = 1; // light zone
	chunks = {roomPicture(width, height), runs, table};
}

/** Sushi's room: Sushi, the antenna, two empty foregrounds, sixteen loops, the backdrop and the desk patches. */
Bytes room8380() {
	std::vector<Bytes> chunks;
	roomChunks(chunks, 1024, 600);
	chunks.resize(30);
	chunks[4] = animation(173, 380, 200, 120, 160);
	chunks[5] = animation(97, 600, 40, 60, 40);
	chunks[6] = chunks[7] = Bytes(2, 0);
	chunks[8] = animation(26, 500, 300, 20, 40);
	const uint ambient[] = {48, 48, 6, 4, 11, 48, 11, 11, 11, 4, 4, 4, 6, 6, 6, 6};
	for (uint i = 0; i < 16; ++i)
		chunks[9 + i] = animation(ambient[i], 40 + 60 * (int)i, 450, 24, 48);
	chunks[25] = animation(953, 0, 0, 60, 250);
	for (uint i = 26; i <= 29; ++i)
		chunks[i] = patch(600, 330, 40);
	return chunkArchive(chunks);
}

/** The street: the door, the back-and-forth loop, the arrival, both visitors, the hiding hero and his lookout. */
Bytes room8400() {
	std::vector<Bytes> chunks;
	roomChunks(chunks, 2592, 600);
	chunks.resize(16);
	chunks[4] = animation(3, 1010, 180, 200, 120);
	chunks[9] = animation(123, 300, 320, 40, 60);
	chunks[10] = animation(2, 1600, 260, 120, 90);
	chunks[11] = animation(126, 700, 200, 220, 110);
	chunks[12] = animation(99, 820, 200, 220, 110);
	chunks[13] = animation(111, 1650, 200, 220, 120);
	chunks[15] = animation(39, 1650, 200, 220, 120);
	return chunkArchive(chunks);
}

/** The caller's stills: for portraits 0-2 a still and twelve mouths. */
Bytes phoneStills() {
	std::vector<Bytes> chunks(6);
	for (uint p = 0; p < 3; ++p) {
		chunks[2 * p] = patch(287, 287, 1);
		chunks[2 * p + 1] = animation(12, 100, 150, 20, 60);
	}
	return chunkArchive(chunks);
}

/**
 * The phone film: an uncompressed 24-bit AVI of `frames` frames of
 * `size` x `size` pixels at 10 frames a second, each frame a shade of its own.
 */
Bytes phoneFilm(uint32 frames, uint32 size) {
	Bytes out;
	const auto tag = [&out](const char *t) { out.insert(out.end(), t, t + 4); };
	const auto word = [&out](uint32 v) {
		out.resize(out.size() + 4);
		put32(out, out.size() - 4, v);
	};
	// A chunk's size is filled in when it closes.
	std::vector<size_t> open;
	const auto begin = [&](const char *t, const char *list) {
		tag(t);
		open.push_back(out.size());
		word(0);
		if (list)
			tag(list);
	};
	const auto end = [&]() {
		put32(out, open.back(), (uint32)(out.size() - open.back() - 4));
		open.pop_back();
	};
	const uint32 frameBytes = size * size * 3;
	begin("RIFF", "AVI ");
	begin("LIST", "hdrl");
	begin("avih", nullptr);
	for (uint32 v : {100000u, 0u, 0u, 0x10u, frames, 0u, 1u, frameBytes, size, size, 0u, 0u, 0u, 0u})
		word(v);
	end();
	begin("LIST", "strl");
	begin("strh", nullptr);
	tag("vids");
	for (uint32 v : {0u, 0u, 0u, 0u, 1u, 10u, 0u, frames, frameBytes, 0xFFFFFFFFu, 0u, 0u, size | size << 16})
		word(v);
	end();
	begin("strf", nullptr);
	for (uint32 v : {40u, size, size, 1u | 24u << 16, 0u, frameBytes, 0u, 0u, 0u, 0u})
		word(v);
	end();
	end();
	end();
	begin("LIST", "movi");
	const size_t movi = out.size() - 4;
	std::vector<uint32> offsets;
	for (uint32 f = 0; f < frames; ++f) {
		offsets.push_back((uint32)(out.size() - movi));
		begin("00db", nullptr);
		out.insert(out.end(), frameBytes, (byte)(f * 3));
		end();
	}
	end();
	// Every frame is a key frame, so the player may seek anywhere.
	begin("idx1", nullptr);
	for (uint32 offset : offsets) {
		tag("00db");
		word(0x10);
		word(offset);
		word(frameBytes);
	}
	end();
	end();
	return out;
}

/** Both rooms, their empty text stages, the hero and the phone's film and stills, in a game folder. */
class GameFiles : public GameFolder {
public:
	GameFiles() : GameFolder("dashwick-bench6") {
		write("RESOURCE.H38", room8380());
		write("RESOURCE.H40", room8400());
		write("RESOURCE.003", stageTexts({638, 640}));
		write("RESOURCE.000", DashwickHero::globalFileWithHero({78, 95}));
		write("DATAVH07.001", phoneFilm(161, 288));
		write("DATAVH07.002", phoneStills());
	}
};

/** Sushi's room with the phone window open and its film playing round. */
class PhoneRoom : public Velmora::Dashwick::Scene8380 {
public:
	using Scene8380::Scene8380;

	void openPhone() {
		execute(424, true);
		_animationAction = 0;
	}
	void keepFilmPlaying() {
		if (!_phoneFilmPlaying)
			startPhoneStretch(1);
	}
};

/** The street while the visitors talk and the hero watches from hiding. */
class WatchedStreet : public Velmora::Dashwick::Scene8400 {
public:
	using Scene8400::Scene8400;

	void showVisitors() {
		_visitorsShown = true;
		_lookoutFrame = 14;
		_arrivalShown = true;
	}
};

/** Runs `frame` for each iteration on a headless 1024 x 768 screen, after `setUp` has made the room. */
template<class Room, class SetUp, class Frame>
void runRoom(benchmark::State &state, uint16 number, SetUp setUp, Frame frame) {
	Host host;
	// The files have no music: the rooms' tries to start it would flood the log.
	Common::setLogSink([](const char *) {});
	{
		GameFiles files;
		Velmora::DashwickStrings strings(Common::EN_ANY);
		Velmora::DashwickAudio audio(nullptr, false);
		Velmora::DashwickInventory inventory(strings, Velmora::kDashwickFullGame);
		Room room(audio, inventory, strings, Velmora::kDashwickFullGame);
		if (!room.load(number)) {
			state.SkipWithError("the room did not load");
		} else {
			uint32 now = 0;
			room.start(now);
			setUp(room);
			for (auto _ : state) {
				now += 16;
				frame(room);
				room.update(now, 0, false);
				room.draw();
				host.present(room.screen());
			}
		}
	}
	Common::setLogSink(nullptr);
}

void BM_DashwickSushisRoomFrame(benchmark::State &state) {
	runRoom<PhoneRoom>(
	    state, 8381, [](PhoneRoom &room) { room.openPhone(); }, [](PhoneRoom &room) { room.keepFilmPlaying(); });
}
BENCHMARK(BM_DashwickSushisRoomFrame)->Unit(benchmark::kMicrosecond);

void BM_DashwickWideStreetFrame(benchmark::State &state) {
	int pan = 0;
	runRoom<WatchedStreet>(
	    state, 8400, [](WatchedStreet &room) { room.showVisitors(); },
	    [&pan](WatchedStreet &room) {
		    if (room.cameraX() <= 0)
			    pan = 1;
		    else if (room.cameraX() >= room.roomWidth() - Velmora::DashwickRoomScene::kViewWidth)
			    pan = -1;
		    room.setCameraX(room.cameraX() + 8 * pan);
	    });
}
BENCHMARK(BM_DashwickWideStreetFrame)->Unit(benchmark::kMicrosecond);

} // namespace
