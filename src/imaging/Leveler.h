#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/Edge.h"
#include "imaging/Triangle.h"
#include "imaging/TriangleOpaque.h"
#include "platform/Bitmap.h"

// Evens out the lighting of a straightened page: estimates the bare paper's
// colour on a coarse grid of cells, spreads it over the page as a triangulated
// surface and divides every pixel by it, so that paper becomes white.
class Leveler {
  public:
    static constexpr int RESOLUTION = 9;  // cells across the page
    static constexpr int PLAGE = 5;       // histogram window below a level
    static constexpr double INV_PLAGE = 0.2;
    static constexpr int SEUIL_NOIR = 100;  // lowest level that can be paper
    static constexpr double TOLERANCE_GRIS = 0.5;
    static constexpr int facteur_reduc = 10;  // the surface is drawn at 1/10
    static constexpr double cst = 1.0 / 255;

    using Counts = std::array<uint32_t, 256>;
    using Smoothed = std::array<double, 256>;

    // The sampling grid of a page w × h.
    struct Grid {
        int TAILLE_MAILLE = 0;  // cell side
        double INV_TAILLE_MAILLE = 0;
        int CONST_MAILLE = 0;  // least smoothed count of a peak
        int cols = 0;          // the page's width in cells, plus one
        int rows = 0;          // whole cells down the page
    };

    Leveler();

    // A new opaque bitmap of the page's size, levelled. When there is nothing
    // to level by (no paper sample, a page below 10 × 10 pixels, or a failed
    // triangulation, which goes to the debug log) the result is a copy equal
    // to the page, and levelled() tells the two apart.
    Bitmap apply(const Bitmap& _image);
    // Whether the last apply levelled the page rather than hand it back.
    bool levelled() const { return levelled_; }

    // Pieces of apply. The counts that follow a division use the double
    // reciprocal, cut toward zero, as apply does.
    static Grid grid(int w, int h);
    static Smoothed smooth(const Counts& counts);
    // The highest level from SEUIL_NOIR up whose smoothed count passes
    // threshold and beats every other level of its window; -1 when none does.
    static int highestPeak(const Smoothed& s, int threshold);
    // Whether three channel levels are grey enough to be paper.
    static bool isPaper(double r, double g, double b);
    // The paper samples of a page, cell by cell, column by column.
    static std::vector<VertexRef> samples(const Bitmap& page, const Grid& grid);
    // The border points around the samples, in probe order.
    static std::vector<VertexRef> borderPoints(const std::vector<VertexRef>& samples,
                                               const Grid& grid, int w, int h);
    // The triangulation of the vertices, or nothing when it fails; the
    // failure goes to the debug log.
    static std::optional<std::vector<Triangle>> triangulate(std::vector<VertexRef>& vertices);
    // Paints every exactly black pixel of the surface with the value before
    // it, in reading order. Part of apply, though the surface drawn today
    // leaves no hole for it to fill.
    static void fillHoles(PixelVector& pixels);
    // Output level of page level c over paper level p.
    int level(int c, int p) const;

    TriangleOpaque shader;
    std::array<double, 256> vector_inverse{};
    // Of the last call.
    int TAILLE_MAILLE = 0;
    double INV_TAILLE_MAILLE = 0;
    int CONST_MAILLE = 0;

  private:
    Bitmap surface(const std::vector<Triangle>& triangles, int w, int h) const;
    void divide(const Bitmap& page, Bitmap& surface) const;

    // level() for every pair, indexed by p × 256 + c.
    std::vector<uint8_t> levels_;
    bool levelled_ = false;
};
