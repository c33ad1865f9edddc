/*
 * Paints a test photo of a sheet of paper on a desk in floating-point colour planes and packs it
 * into a bitmap at the end. The same arguments give the same random draws, because every random
 * choice comes from a seeded generator. The desk is built first, then the page is laid over it and
 * both are lit together; blur, sensor noise and JPEG loss follow in that order, as in a camera. A
 * second function derives a whole look and page pose from a single seed, ready to pass to the
 * painter. Since draws are consumed in sequence, adding, removing or reordering one changes the
 * values drawn after it from the same generator.
 */
#include "SyntheticPhoto.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

// xorshift32: the same stream everywhere, unlike the standard distributions.
class Random {
  public:
    // A zero state would stay zero through every shift and xor, so seed 0 is swapped for a fixed
    // non-zero value. From a non-zero state the generator never reaches zero.
    explicit Random(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // The result lies strictly between 0 and 1, as next() never returns 0 and stays below 2^32. So
    // int(uniform() * 4) is 0 to 3, never 4.
    double uniform() { return next() / 4294967296.0; }
    // Irwin–Hall of four uniforms, scaled to a unit standard deviation.
    double normal() {
        // Four uniforms sum to a mean of 2 with variance 4/12, so subtracting 2 and multiplying by
        // √3 gives mean 0 and deviation 1. The tails are bounded: no value goes beyond 2√3, about
        // 3.46.
        return (uniform() + uniform() + uniform() + uniform() - 2.0) * std::sqrt(3.0);
    }

  private:
    uint32_t state_;
};

using Plane = std::vector<double>;

// Levels on the 0..255 scale, kept as doubles so that rounding waits until the noise step.
struct Rgb {
    double r, g, b;
};
// Reads 0xRRGGBB; the top byte is ignored.
Rgb rgbOf(uint32_t c) {
    return {double((c >> 16) & 0xFF), double((c >> 8) & 0xFF), double(c & 0xFF)};
}

// A convex polygon as half-planes, whatever its turning order.
class ConvexShape {
  public:
    // The shoelace sum gives twice the signed area, and its sign tells the turning order. The
    // corners (0,0), (4,0), (4,2), (0,2) sum to 16, so sign_ is 1; listed backwards they sum to
    // -16 and sign_ is -1.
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
            // The cross product tells on which side of the edge a-b the point lies, and sign_
            // makes the inner side positive for both turning orders. A point exactly on an edge
            // counts as inside. The test holds for convex shapes only.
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
    // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel each way. An edge running down
    // the middle of a pixel leaves 8 of the 16 inside, so its share is 0.5.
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
        // The two extra lattice points leave room for the ix + 1 and iy + 1 neighbours. With w =
        // 240 and a cell of 64, gw is 3 + 2 = 5, and the last pixel has ix = 3, which reads column
        // 4.
        const int gw = int(w / cell) + 2, gh = int(h / cell) + 2;
        std::vector<double> lattice(std::size_t(gw) * gh);
        for (double& v : lattice)
            v = random.uniform() * 2 - 1;
        // The weights add up to 1, which keeps the sum of both octaves within -1..1. The
        // comparison is exact because cell is a copy of base in the first round.
        const double weight = cell == base ? 0.7 : 0.3;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double fx = x / cell, fy = y / cell;
                const int ix = int(fx), iy = int(fy);
                // The easing has zero slope at the lattice points, so the cells join without
                // visible creases.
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

// Blurs along the rows into tmp, then down the columns back into plane, which equals a
// two-dimensional Gaussian at much lower cost. sigma must be above 0, since the kernel divides by
// its square; the caller skips the blur otherwise.
void gaussianBlur(Plane& plane, int w, int h, double sigma) {
    const int radius = int(std::ceil(sigma * 2.5));
    std::vector<double> kernel(std::size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i) {
        total += kernel[std::size_t(i + radius)] = std::exp(-0.5 * i * i / (sigma * sigma));
    }
    // Cutting the kernel off at 2.5 sigma loses a little weight. Dividing by the total restores a
    // sum of 1, so flat areas keep their level.
    for (double& k : kernel)
        k /= total;
    Plane tmp(plane.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -radius; i <= radius; ++i) {
                // Clamping repeats the border pixel, so the edges do not darken. The sums need the
                // unblurred neighbours, which is why the result goes to tmp and not back into
                // plane.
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

// Stripes of wood grain in −1..1: fine waves across one direction, bent by
// the blotches so that they are not ruled lines.
Plane woodGrain(int w, int h, double turn, Random& random, const Plane& warp) {
    // turn is in degrees; the random part adds up to 0.3 radians, about 17 degrees, either way.
    const double a = turn * 3.14159265358979323846 / 180 + (random.uniform() - 0.5) * 0.6;
    const double c = std::cos(a), s = std::sin(a);
    // Gives 18 to 32 waves along the longer side, whatever the photo's size.
    const double period = std::max(w, h) / (18 + 14 * random.uniform());
    Plane out(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t p = std::size_t(y) * w + x;
            // Distance at right angles to the grain: it stays constant along a stripe. The warp
            // then shifts the wave's phase by up to 3 radians, and the weights 0.6 and 0.4 keep
            // the result within -1..1.
            const double across = -x * s + y * c;
            out[p] =
                0.6 * std::sin(6.283185307179586 * across / period + 3 * warp[p]) + 0.4 * warp[p];
        }
    }
    return out;
}

// Smoothstep from 0 at −1 to 1 at +1.
double softStep(double t) {
    t = std::clamp((t + 1) / 2, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The projective map from the unit square onto a quadrilateral (corners in
// the order (0,0), (1,0), (1,1), (0,1)), and back: text on the page follows
// the page's perspective.
class QuadFrame {
  public:
    // Needs four corners, the last three not on one line, or den is 0. For a parallelogram sx and
    // sy are 0, so g and hh vanish and the map is affine; otherwise they carry the perspective.
    explicit QuadFrame(const std::vector<Point2D>& q) {
        const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y;
        const double x2 = q[2].x, y2 = q[2].y, x3 = q[3].x, y3 = q[3].y;
        const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = dx1 * dy2 - dx2 * dy1;
        const double g = (sx * dy2 - dx2 * sy) / den, hh = (dx1 * sy - sx * dy1) / den;
        // Forward: (u, v, 1) → (a u + b v + c, d u + e v + f, g u + h v + 1).
        const double m[9] = {x1 - x0 + g * x1,
                             x3 - x0 + hh * x3,
                             x0,
                             y1 - y0 + g * y1,
                             y3 - y0 + hh * y3,
                             y0,
                             g,
                             hh,
                             1};
        // Inverse by the adjugate (the scale does not matter).
        inv_[0] = m[4] * m[8] - m[5] * m[7];
        inv_[1] = m[2] * m[7] - m[1] * m[8];
        inv_[2] = m[1] * m[5] - m[2] * m[4];
        inv_[3] = m[5] * m[6] - m[3] * m[8];
        inv_[4] = m[0] * m[8] - m[2] * m[6];
        inv_[5] = m[2] * m[3] - m[0] * m[5];
        inv_[6] = m[3] * m[7] - m[4] * m[6];
        inv_[7] = m[1] * m[6] - m[0] * m[7];
        inv_[8] = m[0] * m[4] - m[1] * m[3];
    }
    // Dividing by wq cancels the common scale left in inv_. The first corner comes back as (0, 0)
    // and the third as (1, 1).
    Point2D toSquare(double x, double y) const {
        const double wq = inv_[6] * x + inv_[7] * y + inv_[8];
        return {(inv_[0] * x + inv_[1] * y + inv_[2]) / wq,
                (inv_[3] * x + inv_[4] * y + inv_[5]) / wq};
    }

  private:
    double inv_[9];
};

// Mixes two numbers without keeping any state, with unsigned arithmetic that wraps. inkAt needs
// this: each sample of a line or word must reach the same decision, in whatever order the pixels
// are visited.
uint32_t hash(uint32_t a, uint32_t b) {
    uint32_t v = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return v;
}

// Share of ink at a point of the page (u, v in 0..1 across and down): lines
// of words within the margins, a short last line per paragraph.
double inkAt(Point2D uv, uint32_t seed) {
    const double u = uv.x, v = uv.y;
    if (u < 0.1 || u > 0.9 || v < 0.1 || v > 0.9) return 0;
    const double spacing = 0.045;
    const double line = (v - 0.1) / spacing;
    const int n = int(line);
    // Ink fills the upper 45% of each line's spacing; the rest is the gap to the next line.
    if (line - n > 0.45) return 0;
    const uint32_t lineHash = hash(seed, uint32_t(n));
    if (lineHash % 7 == 0) return 0;  // blank line between paragraphs
    // About one line in five stops early, somewhere from 0.30 to 0.79 of the page width; the
    // others run to the right margin at 0.9.
    const double end = lineHash % 5 == 0 ? 0.3 + (lineHash >> 8) % 50 / 100.0 : 0.9;
    if (u > end) return 0;
    const double word = (u - 0.1) / 0.05;
    const int k = int(word);
    // Word cells are 0.05 wide with ink in the first 80%, and about one cell in six stays empty.
    // At u = 0.33, word is 4.6, so k = 4 and the point is in ink unless that cell is skipped; at u
    // = 0.345, word is 4.9 and falls in the gap.
    if (word - k > 0.8 || hash(lineHash, uint32_t(k)) % 6 == 0) return 0;
    return 0.75;
}

// Each channel through a JPEG-like round trip: YCbCr, 8 × 8 blocks, DCT,
// quantisation by the standard tables scaled to the quality, and back.
void jpegArtefacts(std::array<Plane, 3>& rgb, int w, int h, int quality) {
    static const int LUMA[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                 58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                 22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                 77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                 103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
    static const int CHROMA[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                   24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                   99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                   99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    // The lower bound keeps the division below from meeting 0.
    quality = std::clamp(quality, 1, 100);
    // Quality 25 gives a scale of 200, 50 gives 100, 90 gives 20 and 100 gives 0.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    double basis[8][8];
    for (int k = 0; k < 8; ++k) {
        for (int n = 0; n < 8; ++n) {
            // These factors make the basis orthonormal, so the same table serves the forward and
            // the inverse transform with no further scaling.
            basis[k][n] = (k == 0 ? std::sqrt(0.125) : 0.5) *
                          std::cos((2 * n + 1) * k * 3.141592653589793 / 16);
        }
    }
    const std::size_t size = std::size_t(w) * h;
    std::array<Plane, 3> ycc{Plane(size), Plane(size), Plane(size)};
    for (std::size_t p = 0; p < size; ++p) {
        const double r = rgb[0][p], g = rgb[1][p], b = rgb[2][p];
        // Only luma needs the shift by 128 to centre it on 0; the two chroma planes are centred
        // already. All three keep full resolution.
        ycc[0][p] = 0.299 * r + 0.587 * g + 0.114 * b - 128;
        ycc[1][p] = -0.168736 * r - 0.331264 * g + 0.5 * b;
        ycc[2][p] = 0.5 * r - 0.418688 * g - 0.081312 * b;
    }
    for (int c = 0; c < 3; ++c) {
        const int* table = c == 0 ? LUMA : CHROMA;
        Plane& plane = ycc[std::size_t(c)];
        for (int by = 0; by < h; by += 8) {
            for (int bx = 0; bx < w; bx += 8) {
                double block[8][8], coef[8][8];
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        // Blocks that overhang the right or bottom edge repeat the last column or
                        // row. Each block reads only its own pixels, so writing the result back
                        // into the same plane does not disturb its neighbours.
                        block[y][x] = plane[std::size_t(std::min(by + y, h - 1)) * w +
                                            std::min(bx + x, w - 1)];
                    }
                }
                for (int v = 0; v < 8; ++v) {
                    for (int u = 0; u < 8; ++u) {
                        double s = 0;
                        for (int y = 0; y < 8; ++y) {
                            for (int x = 0; x < 8; ++x)
                                s += basis[v][y] * basis[u][x] * block[y][x];
                        }
                        // The division is on integers: an entry of 16 at quality 90 gives (16 * 20
                        // + 50) / 100 = 3. The minimum of 1 keeps the step from being 0 at quality
                        // 100.
                        const double q = std::max(1, (table[v * 8 + u] * scale + 50) / 100);
                        coef[v][u] = std::round(s / q) * q;
                    }
                }
                for (int y = 0; y < 8 && by + y < h; ++y) {
                    for (int x = 0; x < 8 && bx + x < w; ++x) {
                        double s = 0;
                        for (int v = 0; v < 8; ++v) {
                            for (int u = 0; u < 8; ++u)
                                s += basis[v][y] * basis[u][x] * coef[v][u];
                        }
                        plane[std::size_t(by + y) * w + bx + x] = s;
                    }
                }
            }
        }
    }
    for (std::size_t p = 0; p < size; ++p) {
        const double y = ycc[0][p] + 128, cb = ycc[1][p], cr = ycc[2][p];
        // Quantising can push levels outside 0..255; they are clamped when the pixels are packed.
        rgb[0][p] = std::round(y + 1.402 * cr);
        rgb[1][p] = std::round(y - 0.344136 * cb - 0.714136 * cr);
        rgb[2][p] = std::round(y + 1.772 * cb);
    }
}

// Boxes lying on the desk, each (corners, colour).
struct Clutter {
    std::vector<Point2D> corners;
    Rgb colour;
};

std::vector<Clutter> clutter(int w, int h, Random& random, const Rgb& desk) {
    std::vector<Clutter> out;
    // Four to seven boxes. Their centres lie inside the photo but their sides may run past its
    // edges.
    const int n = 4 + int(random.uniform() * 4);
    for (int i = 0; i < n; ++i) {
        const Point2D centre{random.uniform() * w, random.uniform() * h};
        const double bw = (0.1 + 0.35 * random.uniform()) * w;
        const double bh = (0.05 + 0.3 * random.uniform()) * h;
        const double turn = (random.uniform() - 0.5) * 180;
        const double tone = 0.3 + 1.6 * random.uniform();
        // Members in braces are evaluated from left to right, so the three colour draws have a
        // fixed order. Each channel varies by up to 20% around the box's tone, capped at 255.
        out.push_back({turnedRectangle(centre, bw, bh, turn),
                       {std::min(255.0, desk.r * tone * (0.8 + 0.4 * random.uniform())),
                        std::min(255.0, desk.g * tone * (0.8 + 0.4 * random.uniform())),
                        std::min(255.0, desk.b * tone * (0.8 + 0.4 * random.uniform()))}});
    }
    return out;
}

}  // namespace

Bitmap syntheticPhoto(int width, int height, const std::vector<Point2D>& corners,
                      const PhotoLook& look) {
    // This stream feeds the blotches first and the pixel noise last. A further draw in between
    // would change the noise of every photo.
    Random random(look.seed);
    // The extra looks draw from their own stream, so the photos without them
    // keep their pixels.
    Random extra(look.seed ^ 0x5BD1E995u);
    const std::size_t n = std::size_t(width) * height;
    const Plane page =
        corners.size() >= 3 ? coverage(width, height, ConvexShape(corners)) : Plane(n, 0.0);
    const Plane texture = blotches(width, height, random);
    const Plane pattern = look.pattern == DeskPattern::Wood
                              ? woodGrain(width, height, look.grainTurn, extra, texture)
                              : texture;

    const Rgb paper = rgbOf(look.paper), desk = rgbOf(look.desk);
    std::array<Plane, 3> deskLevels{Plane(n), Plane(n), Plane(n)};
    for (std::size_t p = 0; p < n; ++p) {
        // A deskTexture of 0.3 makes the desk vary between 0.7 and 1.3 times its colour.
        const double grain = 1 + look.deskTexture * pattern[p];
        deskLevels[0][p] = desk.r * grain;
        deskLevels[1][p] = desk.g * grain;
        deskLevels[2][p] = desk.b * grain;
    }
    if (look.pattern == DeskPattern::Cluttered) {
        // Boxes are laid down in order, so a later one covers an earlier one. They also hide the
        // desk's texture, which is already in the levels.
        for (const Clutter& box : clutter(width, height, extra, desk)) {
            const Plane cover = coverage(width, height, ConvexShape(box.corners));
            const double colour[3] = {box.colour.r, box.colour.g, box.colour.b};
            for (std::size_t p = 0; p < n; ++p) {
                for (std::size_t c = 0; c < 3; ++c)
                    deskLevels[c][p] += (colour[c] - deskLevels[c][p]) * cover[p];
            }
        }
    }

    // The shadow's soft edge: a random line, the dark side beyond it.
    const double shadowAngle = look.shadow > 0 ? extra.uniform() * 6.283185307179586 : 0;
    // These two draws happen even without a shadow, while the angle above is drawn only with one.
    // Turning the shadow on therefore also changes the text seed.
    const Point2D shadowAt{width * (0.2 + 0.6 * extra.uniform()),
                           height * (0.2 + 0.6 * extra.uniform())};
    // softStep spans -soft to +soft, so the edge is 30% of the longer side wide, with half the
    // shadow's strength on the line itself.
    const double soft = 0.15 * std::max(width, height);
    // QuadFrame reads exactly four corners, and takes them in reading order: the text starts at
    // the first and runs towards the second.
    const bool withText = look.text && corners.size() == 4;
    const uint32_t textSeed = extra.next();

    std::array<Plane, 3> channels{Plane(n), Plane(n), Plane(n)};
    std::optional<QuadFrame> frame;
    if (withText) frame.emplace(corners);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t p = std::size_t(y) * width + x;
            // Full light at the top left, falling evenly to the bottom right. A lightFalloff of
            // 0.4 leaves 0.8 at the centre and about 0.6 in the far corner.
            double light = 1 - look.lightFalloff * (double(x) / width + double(y) / height) / 2;
            if (look.vignette > 0) {
                const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
                // The squared distance reaches about 0.5 in the corners, so the factor 2 makes the
                // loss there the full vignette, and none at the centre.
                light *= 1 - look.vignette * 2 * (dx * dx + dy * dy);
            }
            if (look.shadow > 0) {
                const double d = (x - shadowAt.x) * std::cos(shadowAngle) +
                                 (y - shadowAt.y) * std::sin(shadowAngle);
                light *= 1 - look.shadow * softStep(d / soft);
            }
            const double onPage = page[p];
            double paperLevels[3] = {paper.r, paper.g, paper.b};
            // Pixels off the page skip the text, the costly part. The four samples per pixel
            // soften the edges of the words.
            if (withText && onPage > 0) {
                double ink = 0;
                for (int sy = 0; sy < 2; ++sy) {
                    for (int sx = 0; sx < 2; ++sx)
                        ink += inkAt(frame->toSquare(x + 0.25 + 0.5 * sx, y + 0.25 + 0.5 * sy),
                                     textSeed) /
                               4;
                }
                for (double& level : paperLevels)
                    level += (40 - level) * ink;
            }
            // Desk and paper are mixed by the page's share and then lit by the same factor, so
            // shading runs across the page's edge unbroken.
            for (std::size_t c = 0; c < 3; ++c) {
                channels[c][p] =
                    (deskLevels[c][p] * (1 - onPage) + paperLevels[c] * onPage) * light;
            }
        }
    }
    // The blur comes before the noise: the other way round it would smooth the grain away.
    if (look.blur > 0) {
        for (Plane& c : channels)
            gaussianBlur(c, width, height, look.blur);
    }
    for (std::size_t p = 0; p < n; ++p) {
        for (std::size_t c = 0; c < 3; ++c) {
            // Rounding and clamping here hands the JPEG step whole 8-bit levels, as an encoder
            // would get.
            channels[c][p] = std::clamp(
                double(std::lround(channels[c][p] + look.noise * random.normal())), 0.0, 255.0);
        }
    }
    if (look.jpegQuality > 0) jpegArtefacts(channels, width, height, look.jpegQuality);

    Bitmap photo(width, height, false);
    for (std::size_t p = 0; p < n; ++p) {
        uint32_t word = 0xFF000000u;
        for (std::size_t c = 0; c < 3; ++c) {
            // Red goes to bits 16-23, green to 8-15 and blue to 0-7, under an opaque alpha.
            // Without the clamp, an overshoot such as 260 would spill into the next channel's
            // bits.
            word |= uint32_t(std::clamp(std::lround(channels[c][p]), 0L, 255L)) << (16 - 8 * c);
        }
        photo.pixels[p] = word;
    }
    return photo;
}

// The corners come out as top-left, top-right, bottom-right, bottom-left of the unturned box. With
// y pointing down, positive degrees turn clockwise: for a 4 × 2 box at the origin, 90 degrees
// moves (-2, -1) to (1, -2).
std::vector<Point2D> turnedRectangle(Point2D centre, double w, double h, double degrees) {
    const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
    std::vector<Point2D> corners;
    for (auto [dx, dy] :
         {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}}) {
        corners.push_back({centre.x + dx * c - dy * s, centre.y + dx * s + dy * c});
    }
    return corners;
}

VariedPhoto variedPhoto(int width, int height, uint32_t seed) {
    // The product wraps, and the odd factor keeps different seeds apart. syntheticPhoto starts
    // from look.seed, so the look and the pixels do not share a stream.
    Random random(seed * 2654435761u + 12345u);
    auto between = [&](double lo, double hi) { return lo + (hi - lo) * random.uniform(); };
    // Warmth raises red and lowers blue by the same share: level 100 at 0.25 gives 125, 100, 75,
    // or 0x7D644B. Fractions are cut off, not rounded.
    auto grey = [](double level, double warmth) {
        const auto c = [](double v) { return uint32_t(std::clamp(v, 0.0, 255.0)); };
        return c(level * (1 + warmth)) << 16 | c(level) << 8 | c(level * (1 - warmth));
    };

    // The desks in turn: pattern, then ranges of level, warmth and texture.
    struct Desk {
        const char* name;
        DeskPattern pattern;
        double level[2], warmth[2], texture[2];
    };
    static const Desk DESKS[] = {
        {"wood desk", DeskPattern::Wood, {70, 140}, {0.2, 0.35}, {0.15, 0.35}},
        {"dark desk", DeskPattern::Blotchy, {20, 50}, {-0.1, 0.1}, {0.1, 0.3}},
        {"cluttered desk", DeskPattern::Cluttered, {60, 130}, {-0.1, 0.2}, {0.1, 0.25}},
        {"light grey desk", DeskPattern::Blotchy, {170, 200}, {-0.02, 0.02}, {0.03, 0.1}},
        {"blotchy desk", DeskPattern::Blotchy, {60, 150}, {-0.1, 0.25}, {0.15, 0.4}},
    };
    // Five seeds in a row meet each desk once. The divisor must match the number of rows above.
    const Desk& desk = DESKS[seed % 5];

    VariedPhoto v;
    v.description = desk.name;
    PhotoLook& look = v.look;
    look.seed = seed;
    // One draw per statement: the order of a call's arguments is unspecified.
    const double paperLevel = between(215, 245);
    look.paper = grey(paperLevel, between(0, 0.04));
    look.pattern = desk.pattern;
    const double deskLevel = between(desk.level[0], desk.level[1]);
    look.desk = grey(deskLevel, between(desk.warmth[0], desk.warmth[1]));
    look.deskTexture = between(desk.texture[0], desk.texture[1]);
    look.lightFalloff = between(0, 0.45);
    look.vignette = between(0, 0.35);
    // About two photos in five have a shadow. The second draw happens only then, so the values
    // after it depend on the outcome.
    look.shadow = random.uniform() < 0.4 ? between(0.15, 0.4) : 0;
    // Blur is given for a photo 240 pixels wide and grows with the width, so a photo of 480 gets
    // twice the sigma. Widths of 120 and less share the factor 0.5.
    const double pixelScale = std::max(0.5, width / 240.0);
    look.blur = between(0.4, 1.4) * pixelScale;
    look.noise = between(1.5, 6);
    // A quality of 0 makes syntheticPhoto skip the JPEG step.
    look.jpegQuality = random.uniform() < 0.75 ? int(between(40, 92)) : 0;
    look.text = random.uniform() < 0.7;

    // The pose: turned, off centre, in perspective (one side nearer the
    // camera), shrunk until every corner is inside with a margin.
    const double turn = between(-15, 15);
    const double keystone = between(-0.12, 0.12);  // > 0: the top narrower
    Point2D centre{width * between(0.42, 0.58), height * between(0.42, 0.58)};
    double size = between(0.6, 0.8);
    const double aspect = between(1.2, 1.5);  // page height over width
    std::vector<Point2D> corners;
    for (int attempt = 0; attempt < 50; ++attempt, size *= 0.95) {
        // The width is capped so that a page in a tall, narrow photo still fits. In 240 × 320 with
        // size 0.7 and aspect 1.4, ph is 224 and pw is min(160, 168) = 160; a keystone of 0.1 then
        // makes the top 144 wide and the bottom 176.
        const double ph = size * height, pw = std::min(ph / aspect, size * width);
        std::vector<Point2D> flat{{-pw / 2 * (1 - keystone), -ph / 2},
                                  {pw / 2 * (1 - keystone), -ph / 2},
                                  {pw / 2 * (1 + keystone), ph / 2},
                                  {-pw / 2 * (1 + keystone), ph / 2}};
        const double a = turn * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
        corners.clear();
        bool inside = true;
        for (Point2D q : flat) {
            // Each corner moves on its own by up to 3% of the photo, and is drawn anew at each
            // attempt. The number of draws thus varies, which is harmless only while nothing is
            // drawn after this loop.
            const Point2D jitter{between(-0.03, 0.03) * width, between(-0.03, 0.03) * height};
            const Point2D r{centre.x + q.x * c - q.y * s + jitter.x,
                            centre.y + q.x * s + q.y * c + jitter.y};
            inside = inside && r.x >= 0.03 * width && r.x <= 0.97 * width && r.y >= 0.03 * height &&
                     r.y <= 0.97 * height;
            corners.push_back(r);
        }
        // If no attempt fits, the corners of the last and smallest one are kept.
        if (inside) break;
    }
    v.corners = corners;
    char details[160];
    // Puts the drawn values into the description; snprintf cuts the text off rather than overrun
    // the buffer.
    std::snprintf(details, sizeof details,
                  ", turned %.1f°, keystone %.2f, blur %.1f, noise %.1f, jpeg %d%s%s", turn,
                  keystone, look.blur, look.noise, look.jpegQuality, look.text ? ", text" : "",
                  look.shadow > 0 ? ", shadow" : "");
    v.description += details;
    return v;
}
