#ifndef TESTS_BRIMLOCK_PATH_FIXTURE_H
#define TESTS_BRIMLOCK_PATH_FIXTURE_H

// Small walk graphs for the path tests, the fuzz target and the benchmark.

#include "scene/path_system.h"

#include <vector>

namespace BrimlockTest {

struct GraphNode {
	int x, y, scale;
};

/** Triangles (the first 50) given by corner nodes; their sides become scene edges in order of first use. */
inline void buildGraph(Brimlock::PathSystem &paths, const std::vector<GraphNode> &nodes,
                       const std::vector<std::vector<int>> &triangles, bool build = true) {
	paths.clearPathWalker();
	for (size_t i = 0; i < nodes.size(); i++)
		paths.addPathNode((int16)i, (int16)nodes[i].x, (int16)nodes[i].y, (int16)nodes[i].scale);
	int16 edge = 0;
	for (const std::vector<int> &t : triangles)
		for (int k = 0; k < 3; k++) {
			const int16 a = (int16)t[k], b = (int16)t[(k + 1) % 3];
			if (!paths.findLink(a, b))
				paths.addPathEdge(edge++, a, b, true);
		}
	for (size_t i = 0; i < triangles.size() && i < (size_t)Brimlock::kPathPolygonCount; i++)
		paths.addPathPolygon((int16)i, (int16)triangles[i][0], (int16)triangles[i][1], (int16)triangles[i][2], true);
	if (build)
		paths.togglePathSystem(0);
}

/**
 * A winding band of triangles, three rows of nodes deep, `columns` wide: the
 * band bends so that each corner sees only part of it.
 */
inline void buildBand(Brimlock::PathSystem &paths, int columns) {
	std::vector<GraphNode> nodes;
	for (int c = 0; c < columns; c++) {
		const int bend = (c % 8 < 4 ? c % 8 : 8 - c % 8) * 40;
		for (int r = 0; r < 3; r++)
			nodes.push_back({20 + c * 36, 100 + bend + r * 30, 60 + r * 20});
	}
	std::vector<std::vector<int>> triangles;
	for (int c = 0; c + 1 < columns; c++)
		for (int r = 0; r < 2; r++) {
			const int a = c * 3 + r, b = a + 1, d = a + 3, e = d + 1;
			triangles.push_back({a, d, b});
			triangles.push_back({b, d, e});
		}
	buildGraph(paths, nodes, triangles);
}

} // namespace BrimlockTest

#endif
