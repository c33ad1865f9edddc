#pragma once

#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "imaging/Point3D.h"
#include "platform/Bitmap.h"

// The optional settings of one extraction: the worker's JSON object (keys
// floux, pas, debug, nb_lignes, seuilBasOuf, angles) and a progress callback.
// A key that is missing or whose value counts as false (0, NaN, false, null)
// leaves the extractor's own value; an empty callback counts as false too.
struct ExtractionParams {
    nlohmann::json values = nlohmann::json::object();
    std::function<void(double)> progress;
};

// The detected lines of one extraction in two orientation groups. The names
// say nothing of direction: lignes_horizontales holds the group of the line
// transform's first line, whatever its angle.
struct GroupesLignes {
    std::vector<Point3D> lignes_horizontales;
    std::vector<Point3D> lignes_verticales;
};

// Finds the four corners of a paper page in a bitmap, and straightens the
// page they enclose.
class ExtractionCarte {
  public:
    double floux = 3;
    double seuilBasCanny = 5;
    double pas = 1.5;
    double seuilBasOuf = 30;
    int nb_lignes = 20;
    int distanceMin = 4;  // set by the worker, read by nothing

    // The search tries every pair of lines of one group with every pair of
    // the other, so its time grows with the fourth power of nb_lignes: 100
    // keeps it well under a second.
    static constexpr int MAX_NB_LIGNES = 100;

    // The four corners, clockwise from the one nearest the origin, then every
    // candidate intersection; empty when no page is found. Alters IMGsource
    // (it ends grey in its blue channel). Reports progress 10, 15, 20, 30, 50,
    // 90 and 95. Throws std::invalid_argument, before the bitmap is touched,
    // for a setting of the wrong type, a pas that is not positive, a
    // nb_lignes above MAX_NB_LIGNES, or an angle list whose line transform
    // would need more than Ouf::MAX_CELLS counters.
    std::vector<Point2D> extrairePoints(Bitmap& IMGsource,
                                        const ExtractionParams* params = nullptr);

    // The quadrilateral of the first four points drawn upright into a bitmap
    // as wide as the photo's larger side; nothing when the height would be
    // above 5000 pixels or is not at least one pixel.
    static std::optional<Bitmap> frontaliser(const Bitmap& donnees,
                                             const std::vector<Point2D>& points);

    // Signed area; positive for a polygon listed counter-clockwise as seen on
    // the bitmap (y downward).
    static double AirePoly(const std::vector<Point2D>& points);
    // Lines given as (angle in radians, ρ): every line of the first list with
    // every line of the second, first list outermost, pairs that fail the
    // orientation test left out.
    static std::vector<Point2D> detecterIntersections(
        const std::vector<Point2D>& lignes_horizontales,
        const std::vector<Point2D>& lignes_verticales);
    // The crossing of segments A–B and E–F; nothing unless their directions
    // are 45° to 135° apart (turning either way), the lines are not parallel
    // and they meet on both segments.
    static std::optional<Point2D> lineIntersectLine(Point2D A, Point2D B, Point2D E, Point2D F);

    // The stages of extrairePoints, each usable alone.
    // From 0 by pas while below 180, in accumulating real arithmetic.
    static std::vector<double> listeAngles(double pas);
    // The levels at which the cumulated counts pass 15 % and 85 %.
    static std::pair<int, int> bornesHistogramme(const Histogram& histogram);
    static void etirerContraste(Bitmap& image, int b0, int b1);
    // Lines within about 45° of the first line's orientation (angles modulo
    // 180°), in reverse order ending with the first line, then all the others
    // in order.
    static GroupesLignes regrouper(std::vector<Point3D> lignes);
    // The best-voted pair-of-pairs whose four intersections lie inside a
    // w × h map and enclose more than 15 % of it, in either turning order;
    // the two lines of a pair at most 30° apart (orientations modulo 180°).
    static std::optional<std::array<Point2D, 4>> meilleurQuadrilatere(const GroupesLignes& groupes,
                                                                      int w, int h);
    // Clockwise, starting from the corner nearest the origin.
    static void ordonnerCoins(std::array<Point2D, 4>& coins);
    // The turning order of t0..t3 with the shortest closed path, comparing
    // (t0 t1 t2 t3), (t0 t1 t3 t2) and (t0 t3 t1 t2); all comparisons
    // strict, so a tie between the first two takes (t0, t1, t3, t2).
    static std::array<Point2D, 4> parCheminLePlusCourt(const std::array<Point2D, 4>& t);

    // Whether the settings asked for the debug mode (it changes no result).
    bool debug() const { return DEBUG; }

  private:
    std::optional<std::vector<double>> appliquerParams(const ExtractionParams* params);
    void progresser(double value) const;

    std::function<void(double)> progress_fn;
    bool DEBUG = false;
};
