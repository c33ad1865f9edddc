#pragma once

#include <vector>

#include "imaging/Triangle.h"

// Bowyer–Watson triangulation inside one enclosing triangle. Holds no state.
class Delaunay {
  public:
    // Triangulates the points of Vertex, whose triangles point at the caller's
    // own objects. Fewer than three points give an empty list and touch
    // nothing. Otherwise point i (from 1) gets id i and point 0 keeps its id,
    // which must be below the point count; the three enclosing vertices are
    // appended for the call and removed before it returns. Throws
    // std::runtime_error("Exceeded maximum edges") rather than let the working
    // list pass four triangles per point; the enclosing vertices then stay at
    // the end of Vertex.
    static std::vector<Triangle> Triangulate(std::vector<VertexRef>& Vertex);
};
