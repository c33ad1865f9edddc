#include "imaging/Ouf.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#if defined(__x86_64__) && defined(__GNUC__)
#define ORLAVINE_OUF_AVX2 1
#include <immintrin.h>
#endif

#include "file/Trace.h"

namespace {

struct AngleTable {
    std::vector<double> radians, cosines, sines;
};

AngleTable angleTable(const std::vector<double>& angles) {
    AngleTable t;
    for (double degrees : angles) {
        if (!std::isfinite(degrees)) {
            throw std::invalid_argument("Ouf: angle " + std::to_string(degrees) +
                                        " is not a finite number of degrees");
        }
        const double radians = degrees * Ouf::constante;
        t.radians.push_back(radians);
        t.cosines.push_back(std::cos(radians));
        t.sines.push_back(std::sin(radians));
    }
    return t;
}

// Nearest integer with halves toward plus infinity (2.5 gives 3, −2.5 gives −2),
// exact for |v| < 2^31: truncate, then step by one where the remainder
// reaches a half. No floor() call and no v + 0.5, which could round up a value
// just below a half.
inline int32_t roundHalfUp(double v) {
    const int32_t t = int32_t(v);
    const double td = t;
    return t + int32_t(v >= td + 0.5) - int32_t(v < td - 0.5);
}

// The accumulator: rows × angles counters, cell i + r × nAngles for angle i and
// row r (ρ = r − diag), plus a spare row after the last that takes every vote
// whose ρ falls outside the rows; nothing reads it, so those votes are dropped
// without a branch.
struct Accumulator {
    int nAngles;
    int diag;
    int rows;
    std::vector<uint32_t> cells;

    Accumulator(int nAngles, int diag) : nAngles(nAngles), diag(diag), rows(2 * diag) {
        cells.assign(cellCount(nAngles, diag), 0);
    }
    static std::size_t cellCount(std::size_t nAngles, int diag) {
        return nAngles * (2 * std::size_t(diag) + 1);
    }
};

int diagonalOf(int width, int height) {
    return int(std::sqrt(double(width) * width + double(height) * height));
}

// The cell that the pixel at x votes for at angle i: row ρ + diag with ρ =
// x cos θ + y sin θ rounded half up (ySin holding y sin θ); a row outside,
// negative ones included (as unsigned they are huge), becomes the spare row.
inline int32_t cellOf(const Accumulator& acc, const AngleTable& t, const double* ySin, double x,
                      int i) {
    const uint32_t row = uint32_t(roundHalfUp(x * t.cosines[i] + ySin[i]) + acc.diag);
    return i + int32_t(std::min(row, uint32_t(acc.rows))) * acc.nAngles;
}

#ifdef ORLAVINE_OUF_AVX2
// cellOf for four angles at a time, from angle 0 while four remain; returns
// the first angle left over. The same double products and sums (no fused
// multiply-add); adding 1.5 × 2^52 + diag then leaves ρ's nearest integer plus
// diag in the low bits, and a half that went down is stepped up. So the cells
// are the scalar ones bit for bit.
__attribute__((target("avx2"))) int cellsAvx2(const Accumulator& acc, const AngleTable& t,
                                              const double* ySin, double x, int32_t* target) {
    const double shift = 6755399441055744.0 + acc.diag;
    const __m256d xs = _mm256_set1_pd(x), half = _mm256_set1_pd(0.5);
    const __m256d magic = _mm256_set1_pd(shift);
    const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
    const __m128i spare = _mm_set1_epi32(acc.rows), angles = _mm_set1_epi32(acc.nAngles);
    const __m128i four = _mm_set1_epi32(4);
    __m128i index = _mm_setr_epi32(0, 1, 2, 3);
    int i = 0;
    for (; i + 4 <= acc.nAngles; i += 4) {
        const __m256d v = _mm256_add_pd(_mm256_mul_pd(xs, _mm256_loadu_pd(&t.cosines[i])),
                                        _mm256_loadu_pd(ySin + i));
        const __m256d shifted = _mm256_add_pd(v, magic);
        const __m256d nearest = _mm256_sub_pd(shifted, magic);
        // −1 per 64-bit lane where v was a half rounded down: subtracting it adds one.
        const __m256d tie = _mm256_cmp_pd(_mm256_sub_pd(v, nearest), half, _CMP_EQ_OQ);
        const __m256i rows64 =
            _mm256_sub_epi64(_mm256_castpd_si256(shifted), _mm256_castpd_si256(tie));
        const __m128i row = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(rows64, lowHalves));
        const __m128i cell =
            _mm_add_epi32(_mm_mullo_epi32(_mm_min_epu32(row, spare), angles), index);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), cell);
        index = _mm_add_epi32(index, four);
    }
    return i;
}

const bool HAS_AVX2 = __builtin_cpu_supports("avx2");
#endif

std::atomic<bool> avx2Allowed{true};

bool useAvx2() {
#ifdef ORLAVINE_OUF_AVX2
    return HAS_AVX2 && avx2Allowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void cellsOf(const Accumulator& acc, const AngleTable& t, const double* ySin, double x,
             int32_t* target) {
    int i = 0;
#ifdef ORLAVINE_OUF_AVX2
    if (useAvx2()) i = cellsAvx2(acc, t, ySin, x, target);
#endif
    for (; i < acc.nAngles; ++i)
        target[i] = cellOf(acc, t, ySin, x, i);
}

// fill the accumulator: every pixel whose blue level is above the threshold
// adds one vote per angle.
void vote(Accumulator& acc, const Bitmap& map, const AngleTable& t, uint32_t threshold) {
    const int nA = acc.nAngles;
    std::vector<double> ySin(std::size_t(nA), 0.0);
    std::vector<int32_t> target(std::size_t(nA), 0);
    uint32_t* cells = acc.cells.data();
    for (int y = 0; y < map.height; ++y) {
        const uint32_t* row = map.pixels.data() + std::size_t(y) * map.width;
        bool rowReady = false;
        for (int x = 0; x < map.width; ++x) {
            if ((row[x] & 0xFFu) <= threshold) continue;
            if (!rowReady) {
                // y sin θ is the same product for the whole row.
                for (int i = 0; i < nA; ++i)
                    ySin[i] = y * t.sines[i];
                rowReady = true;
            }
            // Cells first, free of memory dependences, then the counts.
            cellsOf(acc, t, ySin.data(), x, target.data());
            for (int i = 0; i < nA; ++i)
                ++cells[target[i]];
        }
    }
}

// Appends the index of every cell of [first, end) whose count is above the floor.
void cellsAbove(const uint32_t* cells, int32_t first, int32_t end, uint32_t floor,
                std::vector<int32_t>& out) {
    for (int32_t c = first; c < end; ++c) {
        if (cells[c] > floor) out.push_back(c);
    }
}

#ifdef ORLAVINE_OUF_AVX2
// cellsAbove, eight cells at a time: most blocks hold none and are skipped whole.
__attribute__((target("avx2"))) void cellsAboveAvx2(const uint32_t* cells, int32_t end,
                                                    uint32_t floor, std::vector<int32_t>& out) {
    // Unsigned comparison as signed, both sides shifted by 2^31.
    const __m256i bias = _mm256_set1_epi32(int32_t(0x80000000u));
    const __m256i limit = _mm256_xor_si256(_mm256_set1_epi32(int32_t(floor)), bias);
    int32_t c = 0;
    for (; c + 8 <= end; c += 8) {
        const __m256i counts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + c));
        const __m256i above = _mm256_cmpgt_epi32(_mm256_xor_si256(counts, bias), limit);
        for (uint32_t bits = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(above))); bits;
             bits &= bits - 1) {
            out.push_back(c + __builtin_ctz(bits));
        }
    }
    cellsAbove(cells, c, end, floor, out);
}
#endif

// Cells above the floor, in cell order (ρ ascending, then angle), split into
// group A (|sin θ| < 0.707, within about 45° of vertical) and group B.
void collect(const Accumulator& acc, const AngleTable& t, int floor, std::vector<Point3D>& groupA,
             std::vector<Point3D>& groupB) {
    std::vector<int32_t> above;
    const int32_t end = acc.rows * acc.nAngles;  // the spare row stays out
#ifdef ORLAVINE_OUF_AVX2
    if (useAvx2()) {
        cellsAboveAvx2(acc.cells.data(), end, uint32_t(floor), above);
    } else {
        cellsAbove(acc.cells.data(), 0, end, uint32_t(floor), above);
    }
#else
    cellsAbove(acc.cells.data(), 0, end, uint32_t(floor), above);
#endif
    for (int32_t cell : above) {
        const int i = cell % acc.nAngles, r = cell / acc.nAngles;
        Point3D c(t.radians[i], r - acc.diag);
        c.Z = acc.cells[cell];
        (std::abs(t.sines[i]) < 0.707 ? groupA : groupB).push_back(c);
    }
}

// Raises the floor until the group holds at most `limit` candidates, but
// stops before a step that would leave it fewer than `wanted`: on a crowded
// map the strongest lines must not be thrown away for being too many. The
// emptiness test only matters for a negative budget, which no group can meet.
void shrink(std::vector<Point3D>& group, int& floor, int64_t limit, int64_t wanted) {
    while (int64_t(group.size()) > limit && !group.empty()) {
        const int next = Ouf::nextFloor(floor);
        auto below = [next](const Point3D& c) { return !(c.Z > next); };
        if (int64_t(group.size()) - std::count_if(group.begin(), group.end(), below) < wanted) {
            return;
        }
        floor = next;
        std::erase_if(group, below);
    }
}

// Appends the group's lines in order, skipping those too close to one
// accepted already (almost parallel and almost the same distance), until
// `budget` lines are accepted in all.
void pick(const std::vector<Point3D>& group, int64_t budget, double tolerance,
          std::vector<Point3D>& accepted) {
    for (const Point3D& c : group) {
        if (int64_t(accepted.size()) >= budget) return;
        const bool duplicate = std::any_of(accepted.begin(), accepted.end(), [&](const Point3D& q) {
            return std::abs(std::sin(q.X - c.X)) <= 0.01 && std::abs(q.Y - c.Y) <= tolerance;
        });
        if (!duplicate) accepted.push_back(c.clone());
    }
}

}  // namespace

void Ouf::checkAccumulator(int width, int height, std::size_t nAngles) {
    const std::size_t cells = Accumulator::cellCount(nAngles, diagonalOf(width, height));
    if (cells > MAX_CELLS) {
        throw std::invalid_argument("Ouf: " + std::to_string(nAngles) + " angles on a " +
                                    std::to_string(width) + " x " + std::to_string(height) +
                                    " map need " + std::to_string(cells) + " counters, more than " +
                                    std::to_string(MAX_CELLS));
    }
}

void Ouf::allowAvx2(bool allowed) {
    avx2Allowed.store(allowed, std::memory_order_relaxed);
}

int Ouf::nextFloor(int floor) {
    // 6 × floor / 5 is floor × 1.2 with the fraction cut, without rounding doubts.
    const int64_t raised = std::max<int64_t>(int64_t(floor) * 6 / 5, int64_t(floor) + 1);
    return int(std::min<int64_t>(raised, std::numeric_limits<int>::max()));
}

std::vector<Point3D> Ouf::apply(const Bitmap* bmd, const std::vector<double>& angles,
                                uint32_t threshold, int nb_lignes) {
    if (!bmd) {
        Trace::out("Help, y'a rien à Ouffer");
        return {};
    }
    Trace::tick("Début ouf");

    // Refused before anything is allocated.
    checkAccumulator(bmd->width, bmd->height, angles.size());
    const AngleTable table = angleTable(angles);
    Trace::tick("remplit angles");

    const int diag = diagonalOf(bmd->width, bmd->height);
    Accumulator acc(int(angles.size()), diag);
    int floor = diag / 10;
    Trace::tick("Vars initées");

    vote(acc, *bmd, table, threshold);
    Trace::tick("Comptage des blancs");

    // keep the cells above the floor, in two orientation groups
    std::vector<Point3D> groupA, groupB;
    collect(acc, table, floor, groupA, groupB);
    Trace::tick("Récup des meilleurs");

    // a group too large raises the floor; B starts from where A left it
    const int64_t limit = 25 * int64_t(nb_lignes);
    shrink(groupA, floor, limit, nb_lignes);
    shrink(groupB, floor, limit, nb_lignes);
    Trace::tick("Filtrage");

    // Stable, so candidates of equal votes keep their cell order (ρ ascending,
    // then angle): of the twins (0°, ρ) and (≈180°, −ρ) the negative ρ leads.
    auto moreVotes = [](const Point3D& a, const Point3D& b) { return a.Z > b.Z; };
    std::stable_sort(groupA.begin(), groupA.end(), moreVotes);
    std::stable_sort(groupB.begin(), groupB.end(), moreVotes);
    Trace::tick("Sortage");

    // pick the best lines; B may fill what A left of the shared budget
    std::vector<Point3D> accepted;
    const double tolerance = diag * 0.02;
    pick(groupA, nb_lignes, tolerance, accepted);
    pick(groupB, 2 * int64_t(nb_lignes), tolerance, accepted);
    Trace::tick("Fin");
    return accepted;
}
