#include "imaging/Leveler.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>

#include "file/Trace.h"
#include "imaging/BmdTools.h"
#include "imaging/Delaunay.h"
#include "platform/Parallel.h"

namespace {

constexpr uint32_t BLACK = 0xFF000000u;

// exp(-(d × INV_PLAGE)) for the distances d of the smoothing window.
std::array<double, Leveler::PLAGE + 1> windowWeights() {
    std::array<double, Leveler::PLAGE + 1> w{};
    for (int d = 0; d <= Leveler::PLAGE; ++d)
        w[d] = std::exp(-(d * Leveler::INV_PLAGE));
    return w;
}

// The smoothing window of level k: five levels below, four above.
int windowFirst(int k) {
    return std::max(0, k - Leveler::PLAGE);
}
int windowLast(int k) {
    return std::min(255, k + Leveler::PLAGE - 1);
}

// A cell's paper colour, or nothing when a channel has no peak or the colour
// is too far from grey.
std::optional<std::array<int, 3>> cellPaper(const Histogram& h, int threshold) {
    std::array<int, 3> peak{};
    for (int ch = 0; ch < 3; ++ch) {
        peak[ch] = Leveler::highestPeak(Leveler::smooth(h[ch]), threshold);
        if (peak[ch] < 0) return std::nullopt;
    }
    if (!Leveler::isPaper(peak[0], peak[1], peak[2])) return std::nullopt;
    return peak;
}

// The histogram of cell (i, j) as the one reused cell buffer holds it when
// the cells are taken in order: a cell that reaches past the page's right
// edge keeps, beyond it, what the last cells of the columns before it left.
// Those are the bottom cells of the columns from the last whole one on.
Histogram cellHistogram(const Bitmap& page, const Leveler::Grid& g, int i, int j,
                        std::optional<Bitmap>& buffer) {
    const int t = g.TAILLE_MAILLE;
    const BitmapRect cell{i * t, j * t, t, t};
    if (cell.x + t <= page.width) return page.histogram(cell);
    if (!buffer) buffer.emplace(t, t, false);
    const int lastWhole = page.width / t - 1;
    for (int c = lastWhole; c < i; ++c) {
        buffer->copyPixels(page, {c * t, (g.rows - 1) * t, t, t}, 0, 0);
    }
    buffer->copyPixels(page, cell, 0, 0);
    return buffer->histogram();
}

}  // namespace

void Leveler::fillHoles(PixelVector& pixels) {
    for (std::size_t k = 1; k < pixels.size(); ++k) {
        if (pixels[k] == BLACK) pixels[k] = pixels[k - 1];
    }
}

Leveler::Leveler() : levels_(256 * 256) {
    vector_inverse[0] = 2850;
    for (int k = 1; k < 256; ++k)
        vector_inverse[k] = 285.0 / k;
    for (int p = 0; p < 256; ++p) {
        for (int c = 0; c < 256; ++c)
            levels_[std::size_t(p) * 256 + c] = uint8_t(level(c, p));
    }
}

Leveler::Grid Leveler::grid(int w, int h) {
    Grid g;
    g.TAILLE_MAILLE = int(double(w) / RESOLUTION);
    if (g.TAILLE_MAILLE < 1) return g;
    g.INV_TAILLE_MAILLE = 1.0 / g.TAILLE_MAILLE;
    g.CONST_MAILLE = int(double(g.TAILLE_MAILLE) * g.TAILLE_MAILLE / 6);
    g.cols = int(w * g.INV_TAILLE_MAILLE + 1);
    g.rows = int(h * g.INV_TAILLE_MAILLE);
    return g;
}

Leveler::Smoothed Leveler::smooth(const Counts& counts) {
    static const auto weight = windowWeights();
    Smoothed s{};
    for (int k = 0; k < 256; ++k) {
        double sum = 0;
        for (int l = windowFirst(k); l <= windowLast(k); ++l)
            sum += counts[l] * weight[std::abs(k - l)];
        s[k] = sum;
    }
    return s;
}

int Leveler::highestPeak(const Smoothed& s, int threshold) {
    for (int k = 255; k >= SEUIL_NOIR; --k) {
        if (!(s[k] > threshold)) continue;
        bool highest = true;
        for (int l = windowFirst(k); l <= windowLast(k) && highest; ++l) {
            if (l != k && !(s[k] > s[l])) highest = false;
        }
        if (highest) return k;
    }
    return -1;
}

bool Leveler::isPaper(double r, double g, double b) {
    const double m = (r + g + b) / 3;
    return (std::abs(m - r) + std::abs(m - g) + std::abs(m - b)) / m < TOLERANCE_GRIS;
}

std::vector<VertexRef> Leveler::samples(const Bitmap& page, const Grid& g) {
    const int t = g.TAILLE_MAILLE;
    const int cells = g.cols * g.rows;
    if (t < 1 || cells <= 0) return {};
    // Each cell's histogram depends on the page alone, so the cells can be
    // shared out; the samples are then gathered in the order of the cells.
    std::vector<std::optional<std::array<int, 3>>> paper(cells);
    Parallel::forRows(cells, std::size_t(t) * t, [&](int first, int end) {
        std::optional<Bitmap> buffer;
        for (int cell = first; cell < end; ++cell) {
            const int i = cell / g.rows;
            const int j = cell % g.rows;
            paper[cell] = cellPaper(cellHistogram(page, g, i, j, buffer), g.CONST_MAILLE);
        }
    });
    std::vector<VertexRef> found;
    for (int cell = 0; cell < cells; ++cell) {
        if (!paper[cell]) continue;
        auto s = std::make_shared<Point3D>((cell / g.rows + 0.5) * t, (cell % g.rows + 0.5) * t);
        s->r = (*paper[cell])[0];
        s->g = (*paper[cell])[1];
        s->b = (*paper[cell])[2];
        found.push_back(std::move(s));
    }
    return found;
}

std::vector<VertexRef> Leveler::borderPoints(const std::vector<VertexRef>& samples, const Grid& g,
                                             int w, int h) {
    std::vector<VertexRef> border;
    if (samples.empty()) return border;
    const double t = g.TAILLE_MAILLE;
    // A copy of the nearest sample's colour; on a tie the earlier sample.
    auto probe = [&](double x, double y) {
        const Point3D* nearest = nullptr;
        double best = 0;
        for (const VertexRef& s : samples) {
            const double dx = s->X - x;
            const double dy = s->Y - y;
            const double d = dx * dx + dy * dy;
            if (!nearest || d < best) {
                nearest = s.get();
                best = d;
            }
        }
        auto p = std::make_shared<Point3D>(x, y);
        p->r = nearest->r;
        p->g = nearest->g;
        p->b = nearest->b;
        border.push_back(std::move(p));
    };
    for (int i = 0; i <= g.cols; ++i) {
        probe(i * t, 0);
        probe(i * t, h + t);
    }
    for (int j = 1; j < g.rows; ++j) {
        probe(0, j * t);
        probe(w + t, j * t);
    }
    return border;
}

std::optional<std::vector<Triangle>> Leveler::triangulate(std::vector<VertexRef>& vertices) {
    try {
        return Delaunay::Triangulate(vertices);
    } catch (const std::exception& e) {
        Trace::out(std::string("Leveler: triangulation failed: ") + e.what());
        return std::nullopt;
    }
}

int Leveler::level(int c, int p) const {
    const int v = int(c * vector_inverse[p]);
    if (v > 275) return 255;
    if (v > 20) return v - 20;
    return 0;
}

Bitmap Leveler::surface(const std::vector<Triangle>& triangles, int w, int h) const {
    Bitmap small(int(w / double(facteur_reduc)), int(h / double(facteur_reduc)), false, BLACK);
    shader.draw(small, triangles, facteur_reduc);
    Trace::tick("Remplissage du sprite");
    Trace::tick("correction des ptits trous");
    fillHoles(small.pixels);
    return small;
}

void Leveler::divide(const Bitmap& page, Bitmap& paper) const {
    const uint32_t* in = page.pixels.data();
    uint32_t* out = paper.pixels.data();
    const uint8_t* table = levels_.data();
    const std::size_t w = std::size_t(page.width);
    Parallel::forRows(page.height, w, [&](int first, int end) {
        for (std::size_t k = first * w; k < end * w; ++k) {
            const uint32_t c = in[k];
            const uint32_t p = out[k];
            const uint32_t r = table[(p >> 8 & 0xFF00) | (c >> 16 & 0xFF)];
            const uint32_t g = table[(p & 0xFF00) | (c >> 8 & 0xFF)];
            const uint32_t b = table[(p << 8 & 0xFF00) | (c & 0xFF)];
            out[k] = BLACK | r << 16 | g << 8 | b;
        }
    });
}

Bitmap Leveler::apply(const Bitmap& _image) {
    levelled_ = false;
    const int w = _image.width;
    const int h = _image.height;
    const Grid g = grid(w, h);
    TAILLE_MAILLE = g.TAILLE_MAILLE;
    INV_TAILLE_MAILLE = g.INV_TAILLE_MAILLE;
    CONST_MAILLE = g.CONST_MAILLE;
    Trace::tick("image chargée");

    std::vector<VertexRef> vertices = samples(_image, g);
    Trace::tick("Image quadrillée");
    // No sample, or no surface of at least one pixel to draw it on.
    if (vertices.empty() || w < facteur_reduc || h < facteur_reduc) return _image;

    std::vector<VertexRef> border = borderPoints(vertices, g, w, h);
    Trace::tick("Bords tracés ");
    vertices.insert(vertices.end(), border.begin(), border.end());

    // The processing screen needs a page back: without a surface, the page as it is.
    const std::optional<std::vector<Triangle>> triangles = triangulate(vertices);
    if (!triangles) return _image;
    Trace::tick("image delauniaisée");

    Bitmap paper = BmdTools::rescaleXY(surface(*triangles, w, h), w, h);
    Trace::tick("draw sprite");
    Trace::tick();
    Trace::tick("init");

    divide(_image, paper);
    Trace::tick("vectorisation");
    Trace::tick("bitmappé");
    levelled_ = true;
    return paper;
}
