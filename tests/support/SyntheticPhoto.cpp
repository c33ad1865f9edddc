#include "SyntheticPhoto.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// xorshift32: the same stream everywhere, unlike the standard distributions.
class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double uniform() { return next() / 4294967296.0; }
    // Irwin–Hall of four uniforms, scaled to a unit standard deviation.
    double normal() {
        return (uniform() + uniform() + uniform() + uniform() - 2.0) * std::sqrt(3.0);
    }

  private:
    uint32_t state_;
};

using Plane = std::vector<double>;

struct Rgb {
    double r, g, b;
};
Rgb rgbOf(uint32_t c) {
    return {double((c >> 16) & 0xFF), double((c >> 8) & 0xFF), double(c & 0xFF)};
}

// A convex polygon as half-planes, whatever its turning order.
class ConvexShape {
  public:
    explicit ConvexShape(const std::vector<Point2D>& corners) : p_(corners) {
        double area = 0;
        for (std::size_t i = 0; i < p_.size(); ++i) {
            const Point2D a = p_[i], b = p_[(i + 1) % p_.size()];
            area += a.x * b.y - b.x * a.y;
        }
        sign_ = area < 0 ? -1 : 1;
    }
    bool contains(double x, double y) const {
        if (p_.size() < 3) return false;
        for (std::size_t i = 0; i < p_.size(); ++i) {
            const Point2D a = p_[i], b = p_[(i + 1) % p_.size()];
            if (sign_ * ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) < 0) return false;
        }
        return true;
    }

  private:
    std::vector<Point2D> p_;
    double sign_ = 1;
};

// Share of each pixel inside the shape, from 4 × 4 samples.
Plane coverage(int w, int h, const ConvexShape& shape) {
    Plane c(std::size_t(w) * h, 0.0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    inside += shape.contains(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
                }
            }
            c[std::size_t(y) * w + x] = inside / 16.0;
        }
    }
    return c;
}

// Smooth blotches: bilinear value noise on a coarse lattice, two octaves, in −1..1.
Plane blotches(int w, int h, Random& random) {
    Plane out(std::size_t(w) * h, 0.0);
    const double base = std::max(w, h) / 5.0;
    for (double cell : {base, base / 2.5}) {
        const int gw = int(w / cell) + 2, gh = int(h / cell) + 2;
        std::vector<double> lattice(std::size_t(gw) * gh);
        for (double& v : lattice)
            v = random.uniform() * 2 - 1;
        const double weight = cell == base ? 0.7 : 0.3;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double fx = x / cell, fy = y / cell;
                const int ix = int(fx), iy = int(fy);
                auto smooth = [](double t) { return t * t * (3 - 2 * t); };
                const double tx = smooth(fx - ix), ty = smooth(fy - iy);
                auto at = [&](int i, int j) { return lattice[std::size_t(j) * gw + i]; };
                const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
                const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
                out[std::size_t(y) * w + x] += weight * (top + (bottom - top) * ty);
            }
        }
    }
    return out;
}

void gaussianBlur(Plane& plane, int w, int h, double sigma) {
    const int radius = int(std::ceil(sigma * 2.5));
    std::vector<double> kernel(std::size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i) {
        total += kernel[std::size_t(i + radius)] = std::exp(-0.5 * i * i / (sigma * sigma));
    }
    for (double& k : kernel)
        k /= total;
    Plane tmp(plane.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -radius; i <= radius; ++i) {
                s += kernel[std::size_t(i + radius)] *
                     plane[std::size_t(y) * w + std::clamp(x + i, 0, w - 1)];
            }
            tmp[std::size_t(y) * w + x] = s;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -radius; i <= radius; ++i) {
                s += kernel[std::size_t(i + radius)] *
                     tmp[std::size_t(std::clamp(y + i, 0, h - 1)) * w + x];
            }
            plane[std::size_t(y) * w + x] = s;
        }
    }
}

}  // namespace

Bitmap syntheticPhoto(int width, int height, const std::vector<Point2D>& corners,
                      const PhotoLook& look) {
    Random random(look.seed);
    const std::size_t n = std::size_t(width) * height;
    const Plane page =
        corners.size() >= 3 ? coverage(width, height, ConvexShape(corners)) : Plane(n, 0.0);
    const Plane texture = blotches(width, height, random);

    const Rgb paper = rgbOf(look.paper), desk = rgbOf(look.desk);
    std::array<Plane, 3> channels{Plane(n), Plane(n), Plane(n)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t p = std::size_t(y) * width + x;
            const double light =
                1 - look.lightFalloff * (double(x) / width + double(y) / height) / 2;
            const double grain = 1 + look.deskTexture * texture[p];
            const double onPage = page[p];
            channels[0][p] = (desk.r * grain * (1 - onPage) + paper.r * onPage) * light;
            channels[1][p] = (desk.g * grain * (1 - onPage) + paper.g * onPage) * light;
            channels[2][p] = (desk.b * grain * (1 - onPage) + paper.b * onPage) * light;
        }
    }
    if (look.blur > 0) {
        for (Plane& c : channels)
            gaussianBlur(c, width, height, look.blur);
    }

    Bitmap photo(width, height, false);
    for (std::size_t p = 0; p < n; ++p) {
        uint32_t word = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            const double level = channels[std::size_t(c)][p] + look.noise * random.normal();
            word |= uint32_t(std::clamp(std::lround(level), 0L, 255L)) << (16 - 8 * c);
        }
        photo.pixels[p] = word;
    }
    return photo;
}

std::vector<Point2D> turnedRectangle(Point2D centre, double w, double h, double degrees) {
    const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
    std::vector<Point2D> corners;
    for (auto [dx, dy] :
         {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}}) {
        corners.push_back({centre.x + dx * c - dy * s, centre.y + dx * s + dy * c});
    }
    return corners;
}
