// Fuzzes the route search over arbitrary node graphs: the input gives the
// node count, the nodes with their links (any numbers, any count), the walls
// of a small walk map, the start and the target; the search must end and
// every route entry must name a node of the graph.

#include "qorv2_fuzz.h"

#include "world.h"

using namespace Qorv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size < 6 || size > 4096)
		return 0;
	size_t p = 0;
	const auto next = [&]() -> uint8_t { return p < size ? data[p++] : 0; };
	Pathfinding pf;
	pf.createMap(64, 48);
	// Walls: each of the first bits of the input blocks one 8 x 8 cell.
	const uint8_t wallBits[6] = {next(), next(), next(), next(), next(), next()};
	for (int cell = 0; cell < 48; cell++)
		if (wallBits[cell / 8] & (1 << (cell % 8)))
			for (int y = 0; y < 8; y++)
				for (int x = 0; x < 8; x++)
					*(byte *)pf._walkMap.getBasePtr((cell % 8) * 8 + x, (cell / 8) * 8 + y) = 0xFF;
	pf._nodeCount = next();
	const uint nodes = next() % 24;
	for (uint i = 0; i < nodes; i++) {
		PathfindingPoint node;
		node.index = (byte)i;
		node.x = (int16)((int8)next() + 32);
		node.y = (int16)((int8)next() + 24);
		const uint links = next() % 20;
		for (uint k = 0; k < links; k++)
			node.links.push_back(next());
		pf._nodes.push_back(node);
	}
	const Common::Point start((int16)(next() % 64), (int16)(next() % 48));
	const Common::Point target((int16)(next() % 64), (int16)(next() % 48));
	const Pathfinding::RouteResult r = pf.calculateRoute(start, target);
	Qorv2Fuzz::check(r.route.size() <= Pathfinding::kMaxRouteLength);
	for (uint16 node : r.route)
		Qorv2Fuzz::check(pf.isActiveNode(node));
	Qorv2Fuzz::check(!r.success || r.startIndex < r.route.size());
	return 0;
}
