// Fuzzes the walk graph and the path finder: the input either builds a graph
// command by command (nodes, edges, triangles, switches, builds and searches)
// or is a saved graph; then paths are searched over it. Every result must be
// a walk inside the result table, and no search may leave a temporary node.

#include "scene/path_system.h"

#include "common/memstream.h"
#include "common/serializer.h"

#include "brimlock_fuzz.h"

namespace {

const int kMaxCommands = 48;
const int kMaxSearches = 4;

struct Reader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;
	bool more() const { return pos < size; }
	uint8_t u8() { return pos < size ? data[pos++] : 0; }
	int16 s16() {
		const uint8_t lo = u8();
		return (int16)(lo | u8() << 8);
	}
};

void search(Brimlock::PathSystem &paths, int16 sx, int16 sy, int16 tx, int16 ty) {
	paths.findPath(sx, sy, tx, ty);
	BrimlockFuzz::check(paths.resultCount() >= 0 && paths.resultCount() <= Brimlock::kPathPointCount);
	BrimlockFuzz::check(paths._temporaryNodeCount == 0);
	if (paths.resultCount() > 0)
		BrimlockFuzz::check(paths.resultPoints()[paths.resultCount() - 1].direction == -1);
}

void runCommands(Brimlock::PathSystem &paths, Reader &in) {
	int searches = 0;
	for (int i = 0; i < kMaxCommands && in.more(); i++) {
		const uint8_t op = in.u8();
		switch (op % 6) {
		case 0: {
			const int16 index = (int16)(in.u8() % Brimlock::kPathNodeCount);
			const int16 x = in.s16(), y = in.s16();
			paths.addPathNode(index, x, y, (int16)in.u8());
			break;
		}
		case 1: {
			const int16 index = (int16)(in.s16() & 0x1FF) % Brimlock::kPathEdgeCount;
			const int16 a = (int16)(in.u8() % Brimlock::kPathNodeCount);
			const int16 b = (int16)(in.u8() % Brimlock::kPathNodeCount);
			paths.addPathEdge(index, a, b, op & 0x80);
			break;
		}
		case 2: {
			const int16 index = (int16)(in.u8() % Brimlock::kPathPolygonCount);
			const int16 a = (int16)(in.u8() % Brimlock::kPathNodeCount);
			const int16 b = (int16)(in.u8() % Brimlock::kPathNodeCount);
			const int16 c = (int16)(in.u8() % Brimlock::kPathNodeCount);
			paths.addPathPolygon(index, a, b, c, op & 0x80);
			break;
		}
		case 3: {
			const int16 kind = (int16)((op >> 7) & 1);
			const int16 limit = kind ? Brimlock::kPathPolygonCount : Brimlock::kPathEdgeCount;
			paths.setPathEdgeOrPolygonEnabled(kind, (int16)((in.s16() & 0x1FF) % limit), op & 0x40);
			break;
		}
		case 4:
			paths.togglePathSystem((int16)((op >> 7) & 1));
			break;
		default: {
			const int16 sx = in.s16(), sy = in.s16(), tx = in.s16(), ty = in.s16();
			if (searches++ < kMaxSearches)
				search(paths, sx, sy, tx, ty);
			break;
		}
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	BrimlockFuzz::setUp();
	if (size < 1 || size > 16384)
		return 0;
	Brimlock::PathSystem paths;
	Reader in{data + 1, size - 1};
	try {
		if (data[0] & 1) {
			Common::MemoryReadStream stream(data + 1, (uint32)(size - 1));
			Common::Serializer s(&stream, nullptr);
			if (!paths.syncState(s))
				return 0;
			paths._temporaryNodeCount = 0;
			search(paths, 30, 115, 400, 160);
			search(paths, -50, 300, 10, 10);
		} else {
			runCommands(paths, in);
		}
	} catch (const Common::FatalError &) {
		// A full node, link or edge table is fatal by design.
	}
	return 0;
}
