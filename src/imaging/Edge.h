#pragma once

#include <memory>

#include "imaging/Point3D.h"

// A triangulation vertex: the caller's own point object, shared rather than
// copied, so that the ids written during a triangulation reach the caller.
using VertexRef = std::shared_ptr<Point3D>;

// One side of a triangle, between two vertex objects.
struct Edge {
    VertexRef p1;
    VertexRef p2;

    // The same two vertex objects, in either order; equal coordinates on
    // different objects do not count.
    bool Equals(const Edge& other) const {
        return (p1 == other.p1 && p2 == other.p2) || (p1 == other.p2 && p2 == other.p1);
    }
};
