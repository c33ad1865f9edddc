#include "imaging/ExtractionCarte.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "file/Trace.h"
#include "imaging/CannyEdge.h"
#include "imaging/Ouf.h"

namespace {

// Beyond this the angle list (and the accumulator with it) would not fit in
// memory; a pas that small is a caller's mistake, not a finer search.
constexpr double MAX_ANGLES = 1e6;

// The JavaScript-like truth of a settings value: null, false, 0, NaN and the
// empty text count as false; every list and object counts as true.
bool countsAsTrue(const nlohmann::json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        return !(std::isnan(d) || d == 0);
    }
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    return true;
}

// Trace::text, as a strict dump of a text that is not UTF-8 would raise the
// JSON library's own error in place of this refusal.
[[noreturn]] void badSetting(const std::string& key, const nlohmann::json& v, const char* wanted) {
    throw std::invalid_argument("ExtractionParams: " + key + " must be " + wanted + ", not " +
                                Trace::text(v));
}

double numberSetting(const std::string& key, const nlohmann::json& v) {
    if (!v.is_number()) badSetting(key, v, "a number");
    return v.get<double>();
}

// The line transform takes its threshold as a 32-bit unsigned integer: the
// fraction cut toward zero, then wrapped modulo 2^32 (so −1 lets no pixel
// vote), with infinities giving 0; done in reals, where a direct cast of a
// negative or huge value would be undefined.
uint32_t toUint32(double v) {
    if (!std::isfinite(v)) return 0;
    double wrapped = std::fmod(std::trunc(v), 4294967296.0);
    if (wrapped < 0) wrapped += 4294967296.0;
    return uint32_t(wrapped);
}

double distance(Point2D a, Point2D b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

double signedArea(const Point2D* p, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point2D prev = p[(i + n - 1) % n];
        sum += (prev.x + p[i].x) * (prev.y - p[i].y);
    }
    return sum * 0.5;
}

// A line (θ, ρ) as a segment 6000 pixels long, centred on the line's point
// nearest the origin.
std::pair<Point2D, Point2D> segmentOf(Point2D line) {
    const double c = std::cos(line.x), s = std::sin(line.x);
    const Point2D foot{line.y * c, line.y * s};
    const Point2D along{-s * 3000, c * 3000};
    return {{foot.x + along.x, foot.y + along.y}, {foot.x - along.x, foot.y - along.y}};
}

// The crossing of every line of the first list with every line of the second,
// first list outermost, as one row per first line; none where the pair fails
// the tests of lineIntersectLine.
using Croisements = std::vector<std::optional<Point2D>>;

Croisements croisements(const std::vector<Point2D>& premieres,
                        const std::vector<Point2D>& secondes) {
    std::vector<std::pair<Point2D, Point2D>> segments;
    for (const Point2D& l : secondes)
        segments.push_back(segmentOf(l));
    Croisements out;
    out.reserve(premieres.size() * secondes.size());
    for (const Point2D& l : premieres) {
        const auto [A, B] = segmentOf(l);
        for (const auto& [E, F] : segments)
            out.push_back(ExtractionCarte::lineIntersectLine(A, B, E, F));
    }
    return out;
}

std::vector<Point2D> existants(const Croisements& croix) {
    std::vector<Point2D> points;
    for (const auto& p : croix) {
        if (p) points.push_back(*p);
    }
    return points;
}

}  // namespace

std::array<Point2D, 4> ExtractionCarte::parCheminLePlusCourt(const std::array<Point2D, 4>& t) {
    const double chemin1234 =
        distance(t[0], t[1]) + distance(t[1], t[2]) + distance(t[2], t[3]) + distance(t[3], t[0]);
    const double chemin1243 =
        distance(t[0], t[1]) + distance(t[1], t[3]) + distance(t[3], t[2]) + distance(t[2], t[0]);
    const double chemin1423 =
        distance(t[0], t[3]) + distance(t[3], t[1]) + distance(t[1], t[2]) + distance(t[2], t[0]);
    const std::array<Point2D, 4> o0312{t[0], t[3], t[1], t[2]};
    if (chemin1234 < chemin1243) {
        return chemin1423 < chemin1234 ? o0312 : t;
    }
    return chemin1423 < chemin1243 ? o0312 : std::array<Point2D, 4>{t[0], t[1], t[3], t[2]};
}

namespace {

// A hand-held photo shows a page's opposite sides converging by well under
// 30°. A group spans 45° either side of its first line, so without the bound
// a line along the print, up to 45° off a side, could stand in for the side
// opposite and win by a vote.
const double COS_MAX_CONVERGENCE = std::cos(30 * Ouf::constante);

bool couldBeOppositeSides(const Point3D& a, const Point3D& b) {
    return std::abs(std::cos(a.X - b.X)) >= COS_MAX_CONVERGENCE;
}

std::vector<Point2D> asLines(const std::vector<Point3D>& lignes) {
    std::vector<Point2D> out;
    out.reserve(lignes.size());
    for (const Point3D& l : lignes)
        out.push_back(l.getPoint());
    return out;
}

// The quadrilateral search over the crossings of the two groups (a row of
// `croix` per line of the first group).
std::optional<std::array<Point2D, 4>> chercher(const Croisements& croix,
                                               const GroupesLignes& groupes, int w, int h) {
    const std::vector<Point3D>& H = groupes.lignes_horizontales;
    const std::vector<Point3D>& V = groupes.lignes_verticales;
    if (H.size() < 2 || V.size() < 2) return std::nullopt;

    // Each crossing serves many combinations: kept once, when inside the map.
    const std::size_t nV = V.size();
    std::vector<std::optional<Point2D>> dedans(croix.size());
    for (std::size_t c = 0; c < croix.size(); ++c) {
        const std::optional<Point2D>& p = croix[c];
        if (p && p->x >= 0 && p->x < w && p->y >= 0 && p->y < h) dedans[c] = p;
    }

    std::vector<char> pairV(nV * nV);
    for (std::size_t k = 0; k < nV; ++k) {
        for (std::size_t l = k + 1; l < nV; ++l)
            pairV[k * nV + l] = couldBeOppositeSides(V[k], V[l]);
    }

    std::optional<std::array<Point2D, 4>> best;
    double bestScore = 0;
    const double minArea = 0.15 * w * h;
    for (std::size_t i = 0; i < H.size(); ++i) {
        for (std::size_t j = i + 1; j < H.size(); ++j) {
            if (!couldBeOppositeSides(H[i], H[j])) continue;
            for (std::size_t k = 0; k < nV; ++k) {
                for (std::size_t l = k + 1; l < nV; ++l) {
                    if (!pairV[k * nV + l]) continue;
                    std::array<Point2D, 4> t;
                    std::size_t n = 0;
                    for (std::size_t cell : {i * nV + k, i * nV + l, j * nV + k, j * nV + l}) {
                        if (dedans[cell]) t[n++] = *dedans[cell];
                    }
                    if (n != 4) continue;
                    // Of equal scores the first found stays.
                    const double score = H[i].Z + H[j].Z + V[k].Z + V[l].Z;
                    if (best && !(score > bestScore)) continue;
                    const std::array<Point2D, 4> ordered = ExtractionCarte::parCheminLePlusCourt(t);
                    // Either turning order: which way round the corners come
                    // depends only on the order the lines happened to come in.
                    if (std::abs(signedArea(ordered.data(), ordered.size())) > minArea) {
                        best = ordered;
                        bestScore = score;
                    }
                }
            }
        }
    }
    return best;
}

}  // namespace

std::vector<Point2D> ExtractionCarte::extrairePoints(Bitmap& IMGsource,
                                                     const ExtractionParams* params) {
    const Histogram histogram = IMGsource.histogram();
    Trace::tick("Extraction");

    const std::optional<std::vector<double>> given = appliquerParams(params);
    const std::vector<double> angles = given ? *given : listeAngles(pas);
    if (nb_lignes > MAX_NB_LIGNES) {
        throw std::invalid_argument("ExtractionCarte: nb_lignes " + std::to_string(nb_lignes) +
                                    " is above " + std::to_string(MAX_NB_LIGNES));
    }
    Ouf::checkAccumulator(IMGsource.width, IMGsource.height, angles.size());
    progresser(10);

    const auto [b0, b1] = bornesHistogramme(histogram);
    Trace::tick("bornes");
    progresser(15);

    etirerContraste(IMGsource, b0, b1);
    Trace::tick("Filtre noir / blanc");
    progresser(20);

    // The platform's box blur: for floux 3 a box of three whole pixels, three
    // passes along x then y, each rounded to the nearest level.
    IMGsource.boxBlur(floux, floux, 3);
    Trace::tick("Filtre median");
    progresser(30);

    CannyEdge canny;
    const Bitmap edges = canny.traiteBitmap(IMGsource, seuilBasCanny);
    Trace::tick("Filtre Canny");
    progresser(50);

    Ouf ouf;
    GroupesLignes groupes = regrouper(ouf.apply(&edges, angles, toUint32(seuilBasOuf), nb_lignes));
    Trace::tick("ouf\t" + std::to_string(groupes.lignes_horizontales.size()) + "\t" +
                std::to_string(groupes.lignes_verticales.size()));
    progresser(90);

    const Croisements croix =
        croisements(asLines(groupes.lignes_horizontales), asLines(groupes.lignes_verticales));
    std::optional<std::array<Point2D, 4>> coins =
        chercher(croix, groupes, IMGsource.width, IMGsource.height);
    Trace::tick("Filter best squares");
    progresser(95);

    if (!coins) return {};
    ordonnerCoins(*coins);
    std::vector<Point2D> result(coins->begin(), coins->end());
    const std::vector<Point2D> candidats = existants(croix);
    result.insert(result.end(), candidats.begin(), candidats.end());
    return result;
}

std::optional<std::vector<double>> ExtractionCarte::appliquerParams(
    const ExtractionParams* params) {
    if (!params) return std::nullopt;
    if (params->progress) progress_fn = params->progress;
    const nlohmann::json& values = params->values;
    if (values.is_null()) return std::nullopt;
    if (!values.is_object()) badSetting("the settings", values, "an object");

    auto given = [&](const char* key) -> const nlohmann::json* {
        auto it = values.find(key);
        return it != values.end() && countsAsTrue(*it) ? &*it : nullptr;
    };
    if (auto* v = given("floux")) floux = numberSetting("floux", *v);
    if (auto* v = given("pas")) pas = numberSetting("pas", *v);
    if (auto* v = given("seuilBasOuf")) seuilBasOuf = numberSetting("seuilBasOuf", *v);
    if (auto* v = given("nb_lignes")) {
        const double n = std::trunc(numberSetting("nb_lignes", *v));
        if (!(n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())) {
            badSetting("nb_lignes", *v, "a 32-bit integer");
        }
        nb_lignes = int(n);
    }
    if (auto* v = given("debug")) {
        if (!v->is_boolean() && !v->is_number()) badSetting("debug", *v, "a boolean");
        DEBUG = true;
    }
    if (auto* v = given("angles")) {
        if (!v->is_array()) badSetting("angles", *v, "a list of degrees");
        std::vector<double> angles;
        for (const auto& a : *v)
            angles.push_back(numberSetting("angles", a));
        return angles;
    }
    return std::nullopt;
}

void ExtractionCarte::progresser(double value) const {
    if (progress_fn) progress_fn(value);
}

std::vector<double> ExtractionCarte::listeAngles(double pas) {
    if (!(pas > 0) || 180 / pas > MAX_ANGLES) {
        throw std::invalid_argument("ExtractionCarte: pas " + std::to_string(pas) +
                                    " must be positive and give at most a million angles");
    }
    // Accumulated, not i × pas: 0.6 thus gives 301 angles, the last one short
    // of 180 only by rounding.
    std::vector<double> angles;
    for (double a = 0; a < 180; a += pas)
        angles.push_back(a);
    return angles;
}

std::pair<int, int> ExtractionCarte::bornesHistogramme(const Histogram& h) {
    // Level 0 counts only the fully transparent pixels, and stays out of the total.
    std::array<int64_t, 256> m{};
    m[0] = h[3][0];
    int64_t total = 0;
    for (int k = 1; k < 256; ++k) {
        m[k] = std::max({h[0][k], h[1][k], h[2][k]});
        total += m[k];
    }
    int b0 = 0, b1 = 0;
    if (total == 0) return {b0, b1};
    bool found0 = false;
    int64_t sum = 0;
    for (int k = 0; k < 256; ++k) {
        sum += m[k];
        const double part = double(sum) / double(total);
        if (!found0 && part > 0.15) {
            b0 = k;
            found0 = true;
        }
        if (part > 0.85) {
            b1 = k;
            break;
        }
    }
    return {b0, b1};
}

void ExtractionCarte::etirerContraste(Bitmap& image, int b0, int b1) {
    // Coinciding bounds (an all-black bitmap among them) give no range to
    // stretch: the levels stay as they are rather than becoming infinite.
    if (b1 == b0) return;
    const double gain = 255.0 / (b1 - b0);
    // [b0, b1] onto [0, 255]: the levels around the page keep their
    // differences instead of all turning white. Rounded to the nearest
    // (halves up) and clamped.
    const double offset = -b0 * gain;
    ColorTransform t;
    t.redMultiplier = t.greenMultiplier = t.blueMultiplier = gain;
    t.redOffset = t.greenOffset = t.blueOffset = offset;
    image.colorTransform({0, 0, image.width, image.height}, t);
}

GroupesLignes ExtractionCarte::regrouper(std::vector<Point3D> lignes) {
    GroupesLignes g;
    if (lignes.empty()) return g;
    const double first = lignes[0].X;
    // From the last line down, the first one last. Orientations compare
    // modulo 180°: a line at 178° and one at 2° are the two sides of an upright
    // page in perspective.
    for (std::size_t i = lignes.size(); i-- > 0;) {
        if (std::abs(std::cos(first - lignes[i].X)) > 0.7) {
            g.lignes_horizontales.push_back(lignes[i]);
            lignes.erase(lignes.begin() + std::ptrdiff_t(i));
        }
    }
    g.lignes_verticales = std::move(lignes);
    return g;
}

std::optional<std::array<Point2D, 4>> ExtractionCarte::meilleurQuadrilatere(
    const GroupesLignes& groupes, int w, int h) {
    return chercher(
        croisements(asLines(groupes.lignes_horizontales), asLines(groupes.lignes_verticales)),
        groupes, w, h);
}

void ExtractionCarte::ordonnerCoins(std::array<Point2D, 4>& p) {
    // Turning test on the centroid of the first three corners only.
    const Point2D b{(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3};
    const double a0 = std::atan2(b.y - p[0].y, b.x - p[0].x);
    const double a1 = std::atan2(b.y - p[1].y, b.x - p[1].x);
    if (std::sin(a0 - a1) > 0) std::reverse(p.begin(), p.end());

    // The kept distance is cut to an integer: a later corner wins only when it
    // is nearer than the integer part of the chosen one's distance.
    int min = 100000;
    std::size_t first = 0;
    for (std::size_t j = 0; j < p.size(); ++j) {
        const double d = std::sqrt(p[j].x * p[j].x + p[j].y * p[j].y);
        if (min > d) {
            min = int(d);
            first = j;
        }
    }
    std::rotate(p.begin(), p.begin() + std::ptrdiff_t(first), p.end());
}

double ExtractionCarte::AirePoly(const std::vector<Point2D>& points) {
    return signedArea(points.data(), points.size());
}

std::vector<Point2D> ExtractionCarte::detecterIntersections(
    const std::vector<Point2D>& lignes_horizontales,
    const std::vector<Point2D>& lignes_verticales) {
    return existants(croisements(lignes_horizontales, lignes_verticales));
}

std::optional<Point2D> ExtractionCarte::lineIntersectLine(Point2D A, Point2D B, Point2D E,
                                                          Point2D F) {
    // Orientation: the cross product of the unit directions is sin(θ₂ − θ₁) for
    // lines made by segmentOf; the lines must be 45° to 135° apart, turning
    // either way (a page's sides lean both ways). A NaN angle (rounding past
    // ±1) passes.
    const double lu = distance(A, B), lv = distance(E, F);
    const Point2D u{(A.x - B.x) / lu, (A.y - B.y) / lu};
    const Point2D v{(E.x - F.x) / lv, (E.y - F.y) / lv};
    const double angle = std::acos(std::abs(u.x * v.y - u.y * v.x)) * 57.2957795131;
    if (angle > 45) return std::nullopt;

    const double a1 = B.y - A.y, b1 = A.x - B.x, c1 = B.x * A.y - A.x * B.y;
    const double a2 = F.y - E.y, b2 = E.x - F.x, c2 = F.x * E.y - E.x * F.y;
    const double det = a1 * b2 - a2 * b1;
    if (det == 0) return std::nullopt;
    const Point2D p{(b1 * c2 - b2 * c1) / det, (a2 * c1 - a1 * c2) / det};

    auto squared = [](Point2D a, Point2D b) {
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    };
    const double ab = squared(A, B), ef = squared(E, F);
    if (squared(p, B) > ab || squared(p, A) > ab || squared(p, F) > ef || squared(p, E) > ef) {
        return std::nullopt;
    }
    return p;
}
