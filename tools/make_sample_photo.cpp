// Makes the sample page photo that the still-image camera serves: a printed
// page lying on a desk, photographed at an angle under uneven light, as a
// phone held upright captures it (the page's top toward the photo's left).
// Deterministic, so the committed file can be made again:
//   make_sample_photo src/assets/sample_page.jpg
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "file/ImageEncoder.h"
#include "support/SamplePage.h"
#include "support/SyntheticPhoto.h"

namespace {

// The flat page, in its own pixels (A4 proportions).
constexpr int PAGE_W = 1800;
constexpr int PAGE_H = 2546;

// A 32-bit xorshift generator. It uses plain integer arithmetic, so a seed gives the same sequence
// on every platform. The seed must not be 0, which the shifts would leave at 0 forever.
class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed) {}
    // A state that is not 0 never becomes 0, so dividing by 2^32 gives a value strictly between 0
    // and 1.
    double uniform() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ / 4294967296.0;
    }
    // Gives 0 to n - 1 for n of at least 1: with n = 9, a draw of 0.5 gives int(4.5) = 4.
    int below(int n) { return std::min(n - 1, int(uniform() * n)); }

  private:
    uint32_t state_;
};

// Ink coverage of the flat page, 0 (paper) to 1 (ink).
struct InkPlane {
    std::vector<float> ink = std::vector<float>(std::size_t(PAGE_W) * PAGE_H, 0.f);
    // Outside the page counts as paper, so printInk can read the neighbours of an edge pixel
    // without checking.
    float at(int x, int y) const {
        if (x < 0 || y < 0 || x >= PAGE_W || y >= PAGE_H) return 0.f;
        return ink[std::size_t(y) * PAGE_W + x];
    }
};

// A lower-case letter shape, in glyph units: x from the left of its cell, y up
// from the baseline, x-height h, stroke s.
bool inGlyph(char letter, double x, double y, double w, double h, double s) {
    // dx and dy are measured from the middle of the w by h box that the round part of a letter
    // fills.
    const double rx = w / 2, ry = h / 2, dx = x - rx, dy = y - ry;
    // The band between two ellipses. The inner one is smaller by s at the sides but by 0.8 * s at
    // top and bottom, so level strokes come out thinner. With h = 22 and s = 3.8 the radii are
    // 9.35 by 11 outside and 5.55 by 7.96 inside. It needs rx and ry clearly larger than the
    // stroke, so the narrow letters do not use it.
    auto ring = [&] {
        const double outer = (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry);
        const double inner =
            (dx * dx) / ((rx - s) * (rx - s)) + (dy * dy) / ((ry - s * 0.8) * (ry - s * 0.8));
        return outer <= 1 && inner >= 1;
    };
    auto stem = [&](double x0, double y0, double y1) {
        return x >= x0 && x <= x0 + s && y >= y0 && y <= y1;
    };
    // How far b, d, h and l rise above the baseline and p and q drop below it: 31.9 and -9.9 for h
    // = 22. drawGlyph's box must reach past both or the strokes are cut off.
    const double asc = 1.45 * h, desc = -0.45 * h;
    switch (letter) {
        case 'o':
            return ring();
        case 'c':
            return ring() && !(dx > 0.2 * rx && std::abs(dy) < 0.3 * ry);
        case 'e':
            // The gap lies just below the crossbar on the right; the bar itself is the second
            // part.
            return (ring() && !(dx > 0.2 * rx && dy < 0 && dy > -0.5 * ry)) ||
                   (std::abs(dy) < s * 0.45 && std::abs(dx) < rx);
        case 'a':
            return ring() || stem(w - s, 0, h);
        case 'd':
            return ring() || stem(w - s, 0, asc);
        case 'b':
            return ring() || stem(0, 0, asc);
        case 'p':
            return ring() || stem(0, desc, h);
        case 'q':
            return ring() || stem(w - s, desc, h);
        case 'n':
            // The left stem, the upper half of the ring as the arch, and a right leg that stops at
            // half height, where the ring takes over.
            return stem(0, 0, h) || (ring() && dy > 0) || stem(w - s, 0, ry);
        case 'h':
            return stem(0, 0, asc) || (ring() && dy > 0) || stem(w - s, 0, ry);
        case 'u':
            return stem(0, ry, h) || (ring() && dy < 0) || stem(w - s, 0, h);
        case 'r':
            return stem(0, 0, h) || (ring() && dy > 0 && dx < 0.4 * rx);
        case 'l':
            return stem((w - s) / 2, 0, asc);
        case 'i':
            return stem((w - s) / 2, 0, h) || stem((w - s) / 2, 1.2 * h, 1.2 * h + s);
        case 't':
            return stem((w - s) / 2, 0, 1.25 * h) || (y >= h - s && y <= h && x >= 0 && x <= w);
        default:
            return false;
    }
}

// drawWords uses this both to measure a word and to advance along it, and drawGlyph to shape the
// letter, so all three agree on the cell.
double glyphWidth(char letter, double h, double s) {
    switch (letter) {
        case 'l':
        case 'i':
            return s * 1.6;
        case 't':
            return 0.45 * h;
        case 'r':
            return 0.6 * h;
        default:
            return 0.85 * h;
    }
}

// Draws one glyph with its baseline at (x, baseline), 3 x 3 samples a pixel.
void drawGlyph(InkPlane& plane, char letter, double x, double baseline, double h, double s) {
    const double w = glyphWidth(letter, h, s);
    const int x0 = int(std::floor(x)), x1 = int(std::ceil(x + w));
    // Page y grows downward, so the top of the box is the baseline minus the height.
    const int y0 = int(std::floor(baseline - 1.5 * h - s)), y1 = int(std::ceil(baseline + 0.5 * h));
    for (int py = std::max(0, y0); py <= std::min(PAGE_H - 1, y1); ++py) {
        for (int px = std::max(0, x0); px <= std::min(PAGE_W - 1, x1); ++px) {
            int inside = 0;
            for (int sy = 0; sy < 3; ++sy) {
                for (int sx = 0; sx < 3; ++sx) {
                    const double gx = px + (sx + 0.5) / 3 - x;
                    // Turns the page's downward y into the glyph's upward one.
                    const double gy = baseline - (py + (sy + 0.5) / 3);
                    inside += inGlyph(letter, gx, gy, w, h, s);
                }
            }
            float& cell = plane.ink[std::size_t(py) * PAGE_W + px];
            // The larger coverage wins, so glyphs that touch never add up to more than 1. Four of
            // nine samples inside give 0.44.
            cell = std::max(cell, inside / 9.f);
        }
    }
}

// Writes words from `left` until `right`; returns where the line ended.
double drawWords(InkPlane& plane, Random& random, double left, double right, double baseline,
                 double h, double s) {
    // Repeats set the frequency: e fills 6 of the 43 places. Every letter here needs a shape in
    // inGlyph, or it leaves a blank.
    static const std::string LETTERS = "eeeeeettttaaaaoooiiinnnnhhhrrrddlllcccuubpq";
    double x = left;
    while (true) {
        const int length = 1 + random.below(9);
        std::string word;
        double width = 0;
        for (int i = 0; i < length; ++i) {
            word += LETTERS[std::size_t(random.below(int(LETTERS.size())))];
            width += glyphWidth(word.back(), h, s) + 0.16 * h;
        }
        // The whole word is measured before any of it is drawn, so no word is cut at the margin.
        // The word that did not fit has still used up random numbers.
        if (x + width > right) return x;
        for (char letter : word) {
            drawGlyph(plane, letter, x, baseline, h, s);
            x += glyphWidth(letter, h, s) + 0.16 * h;
        }
        x += 0.5 * h;
    }
}

// A title, paragraphs of body text with ragged last lines, and a page number.
InkPlane layOutPage() {
    InkPlane plane;
    // All text comes from this one generator, so an extra draw or a changed order alters every
    // word after it.
    Random random(20270101);
    const double left = 170, right = PAGE_W - 170, bottom = PAGE_H - 260;
    double baseline = 260;
    drawWords(plane, random, left, left + 0.7 * (right - left), baseline, 44, 9);
    baseline += 130;
    const double h = 22, s = 3.8, pitch = 50;
    while (baseline < bottom) {
        const int lines = 3 + random.below(6);
        // The second condition ends a paragraph early when the page is full.
        for (int i = 0; i < lines && baseline < bottom; ++i) {
            const double indent = i == 0 ? 2 * h : 0;
            // The last line ends at 30 to 90 percent of the text width of 1460: a draw of 0.5
            // gives 170 + 0.6 * 1460 = 1046.
            const double end =
                i + 1 == lines ? left + (0.3 + 0.6 * random.uniform()) * (right - left) : right;
            drawWords(plane, random, left + indent, end, baseline, h, s);
            baseline += pitch;
        }
        baseline += pitch * 0.6;
    }
    drawWords(plane, random, PAGE_W / 2.0 - 20, PAGE_W / 2.0 + 30, PAGE_H - 150, h, s);
    return plane;
}

// The projective map of the unit square onto a quadrilateral (corners for
// (0, 0), (1, 0), (1, 1), (0, 1)), and its inverse.
struct Projective {
    std::array<double, 9> m{};
    static Projective squareTo(const std::array<Point2D, 4>& q) {
        // sx and sy are 0 for a parallelogram; then g and h are 0 too and the map has no
        // perspective.
        const double sx = q[0].x - q[1].x + q[2].x - q[3].x, sy = q[0].y - q[1].y + q[2].y - q[3].y;
        const double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x;
        const double dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y;
        // Zero when corners 1, 2 and 3 lie on one line, so the quadrilateral must not be that
        // flat.
        const double den = dx1 * dy2 - dx2 * dy1;
        const double g = (sx * dy2 - dx2 * sy) / den, h = (dx1 * sy - sx * dy1) / den;
        return {{q[1].x - q[0].x + g * q[1].x, q[3].x - q[0].x + h * q[3].x, q[0].x,
                 q[1].y - q[0].y + g * q[1].y, q[3].y - q[0].y + h * q[3].y, q[0].y, g, h, 1}};
    }
    Projective inverse() const {
        // This is the adjugate, without the division by the determinant. map() divides by w, which
        // cancels any common factor.
        const auto& a = m;
        return {{a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
                 a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
                 a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]}};
    }
    Point2D map(double x, double y) const {
        const double w = m[6] * x + m[7] * y + m[8];
        return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
    }
};

// Prints the page's ink onto the photo through the perspective of its
// corners; the ink darkens whatever light falls on the paper.
void printInk(Bitmap& photo, const InkPlane& plane) {
    // Goes from the photo back to the page, so each photo pixel is looked up once and the enlarged
    // parts get no holes.
    const Projective toPage = Projective::squareTo(SamplePage::PAGE).inverse();
    for (int y = 0; y < photo.height; ++y) {
        for (int x = 0; x < photo.width; ++x) {
            const Point2D uv = toPage.map(x + 0.5, y + 0.5);
            if (uv.x < 0 || uv.x > 1 || uv.y < 0 || uv.y > 1) continue;
            // Ink values belong to pixel centres, hence the half. At uv.x = 0 this gives px = -0.5
            // and ix = -1, which at() reads as paper.
            const double px = uv.x * PAGE_W - 0.5, py = uv.y * PAGE_H - 0.5;
            const int ix = int(std::floor(px)), iy = int(std::floor(py));
            const double fx = px - ix, fy = py - iy;
            const double ink =
                (plane.at(ix, iy) * (1 - fx) + plane.at(ix + 1, iy) * fx) * (1 - fy) +
                (plane.at(ix, iy + 1) * (1 - fx) + plane.at(ix + 1, iy + 1) * fx) * fy;
            if (ink <= 0) continue;
            // Full ink keeps a fifth of the light and adds 12, so a level of 200 becomes 52; half
            // ink gives 0.6 * 200 + 6 = 126.
            const double keep = 1 - 0.8 * ink;
            uint32_t& pixel = photo.pixels[std::size_t(y) * photo.width + x];
            uint32_t out = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const double level = ((pixel >> shift) & 0xFF) * keep + 12 * ink;
                // The limits are long because std::clamp needs one type throughout and lround
                // returns long.
                out |= uint32_t(std::clamp(std::lround(level), 0L, 255L)) << shift;
            }
            pixel = out;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "sample_page.jpg";
    PhotoLook look;
    look.lightFalloff = 0.35;
    look.desk = 0x3E3229;  // dark enough that the page edges outvote the lines of text
    look.noise = 2;
    look.seed = 7;
    const std::vector<Point2D> corners(SamplePage::PAGE.begin(), SamplePage::PAGE.end());
    Bitmap photo = syntheticPhoto(SamplePage::WIDTH, SamplePage::HEIGHT, corners, look);
    // The ink comes after the lit paper because it scales the levels already there, so print in a
    // dim corner is darker as well.
    printInk(photo, layOutPage());
    const std::vector<uint8_t> jpeg = ImageEncoder::jpeg(photo, 82);
    // Binary mode keeps line-end translation on Windows from changing bytes of the JPEG.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so this test
    // also catches a path that cannot be opened.
    if (!out) {
        std::cerr << "make_sample_photo: cannot write " << path << "\n";
        return 1;
    }
    std::cout << path << ": " << jpeg.size() << " bytes\n";
    return 0;
}
