#include "imaging/Delaunay.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace {

constexpr double EPSILON = 1e-27;

// True when p lies inside or on the circumcircle of (p1, p2, p3). Degenerate
// triangles are left to IEEE arithmetic: a NaN centre contains nothing.
bool inCircumcircle(const Point3D& p, const Point3D& p1, const Point3D& p2, const Point3D& p3) {
    if (std::abs(p1.Y - p2.Y) < EPSILON && std::abs(p2.Y - p3.Y) < EPSILON) return false;
    double xc = 0;
    double yc = 0;
    if (std::abs(p2.Y - p1.Y) < EPSILON) {
        const double m2 = -(p3.X - p2.X) / (p3.Y - p2.Y);
        xc = (p2.X + p1.X) * 0.5;
        yc = m2 * (xc - (p2.X + p3.X) * 0.5) + (p2.Y + p3.Y) * 0.5;
    } else if (std::abs(p3.Y - p2.Y) < EPSILON) {
        const double m1 = -(p2.X - p1.X) / (p2.Y - p1.Y);
        xc = (p3.X + p2.X) * 0.5;
        yc = m1 * (xc - (p1.X + p2.X) * 0.5) + (p1.Y + p2.Y) * 0.5;
    } else {
        const double m1 = -(p2.X - p1.X) / (p2.Y - p1.Y);
        const double m2 = -(p3.X - p2.X) / (p3.Y - p2.Y);
        const double mx1 = (p1.X + p2.X) * 0.5;
        const double mx2 = (p2.X + p3.X) * 0.5;
        const double my1 = (p1.Y + p2.Y) * 0.5;
        const double my2 = (p2.Y + p3.Y) * 0.5;
        xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
        yc = m1 * (xc - mx1) + my1;
    }
    const double rx = p2.X - xc;
    const double ry = p2.Y - yc;
    const double dx = p.X - xc;
    const double dy = p.Y - yc;
    return dx * dx + dy * dy <= rx * rx + ry * ry;
}

// Drops every edge that occurs twice, both copies, scanning from the end; the
// survivors keep their order (of three copies the first stays).
void removePairedEdges(std::vector<Edge>& edges) {
    for (std::ptrdiff_t j = std::ptrdiff_t(edges.size()) - 2; j >= 0; --j) {
        for (std::ptrdiff_t k = std::ptrdiff_t(edges.size()) - 1; k >= j + 1; --k) {
            if (!edges[j].Equals(edges[k])) continue;
            edges.erase(edges.begin() + k);
            edges.erase(edges.begin() + j);
            // The entries between j and k moved down one place: go on with
            // the one that stood just below k.
            --k;
        }
    }
}

}  // namespace

std::vector<Triangle> Delaunay::Triangulate(std::vector<VertexRef>& Vertex) {
    const std::size_t n = Vertex.size();
    if (n < 3) return {};

    // Bounds, numbering the points on the way.
    double xmin = Vertex[0]->X;
    double ymin = Vertex[0]->Y;
    double xmax = xmin;
    double ymax = ymin;
    for (std::size_t i = 1; i < n; ++i) {
        Point3D& v = *Vertex[i];
        v.id = int(i);
        if (v.X < xmin) xmin = v.X;
        if (v.X > xmax) xmax = v.X;
        if (v.Y < ymin) ymin = v.Y;
        if (v.Y > ymax) ymax = v.Y;
    }
    const double dx = xmax - xmin;
    const double dy = ymax - ymin;
    const double dmax = dx > dy ? dx : dy;
    const double xmid = (xmax + xmin) * 0.5;
    const double ymid = (ymax + ymin) * 0.5;

    // The enclosing triangle.
    const int count = int(n);
    Vertex.push_back(std::make_shared<Point3D>(xmid - 2 * dmax, ymid - dmax, count + 1));
    Vertex.push_back(std::make_shared<Point3D>(xmid, ymid + 2 * dmax, count + 2));
    Vertex.push_back(std::make_shared<Point3D>(xmid + 2 * dmax, ymid - dmax, count + 3));
    std::vector<Triangle> triangles;
    triangles.emplace_back(Vertex[n], Vertex[n + 1], Vertex[n + 2]);

    const std::size_t limit = 4 * n;
    std::vector<Edge> edges;
    for (std::size_t i = 0; i < n; ++i) {
        const VertexRef p = Vertex[i];

        // Take out every triangle whose circumcircle holds p, keeping its edges.
        edges.clear();
        std::size_t kept = 0;
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            Triangle& tri = triangles[t];
            if (inCircumcircle(*p, *tri.p1, *tri.p2, *tri.p3)) {
                edges.push_back({tri.p1, tri.p2});
                edges.push_back({tri.p2, tri.p3});
                edges.push_back({tri.p3, tri.p1});
            } else {
                if (kept != t) triangles[kept] = std::move(tri);
                ++kept;
            }
        }
        triangles.erase(triangles.begin() + std::ptrdiff_t(kept), triangles.end());

        // The cavity's outline: the edges that only one removed triangle had.
        removePairedEdges(edges);

        // Close the cavity with triangles onto p.
        for (Edge& e : edges) {
            if (triangles.size() >= limit) throw std::runtime_error("Exceeded maximum edges");
            triangles.emplace_back(std::move(e.p1), std::move(e.p2), p);
        }
    }

    // Drop what touches the enclosing triangle, then the enclosing vertices.
    std::erase_if(triangles, [count](const Triangle& t) {
        return t.p1->id >= count || t.p2->id >= count || t.p3->id >= count;
    });
    Vertex.resize(n);
    return triangles;
}
