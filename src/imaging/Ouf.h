#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Point3D.h"
#include "platform/Bitmap.h"

// The strongest straight lines of an edge map, by a Hough transform: every
// pixel brighter than a threshold votes once per angle, and the best lines are
// picked in two orientation groups (within about 45° of vertical, and the
// rest), skipping near-duplicates. A line comes back as X = the normal's angle
// in radians, Y = its signed distance ρ from the origin, Z = its votes.
class Ouf {
  public:
    static constexpr double constante = 0.017453292519943295;  // degrees to radians
    // 32 MiB of counters: far above what the app's maps need (under 400 000
    // cells), far below what a slip in the angle step would ask for.
    static constexpr std::size_t MAX_CELLS = std::size_t(1) << 23;

    // angles in degrees; threshold on the blue level (strictly above votes);
    // at most nb_lignes lines per group, group A's first. A null map is logged
    // and gives no lines. Throws std::invalid_argument for an angle that is not
    // finite or an accumulator above MAX_CELLS.
    std::vector<Point3D> apply(const Bitmap* bmd, const std::vector<double>& angles,
                               uint32_t threshold, int nb_lignes = 3);

    // The next vote floor when a group is too large: 1.2 times, the fraction
    // cut; when that leaves a small floor unchanged it grows by one, so the
    // raising always ends.
    static int nextFloor(int floor);

    // Throws std::invalid_argument when the accumulator for a map of this size
    // and this many angles would hold more than MAX_CELLS counters.
    static void checkAccumulator(int width, int height, std::size_t nAngles);

    // Whether the voting may use AVX2 where the processor has it (it does by
    // default); off, the scalar path runs, which gives the same cells.
    static void allowAvx2(bool allowed);
};
