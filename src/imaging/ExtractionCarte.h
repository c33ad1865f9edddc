#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/Bitmap.h"

// The optional settings of one extraction: the worker's JSON object (keys
// floux, pas, debug, nb_lignes, seuilBasOuf, angles) and a progress callback.
struct ExtractionParams {
    nlohmann::json values = nlohmann::json::object();
    std::function<void(double)> progress;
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

    // The four corners, clockwise from the one nearest the origin, then every
    // candidate intersection; empty when no page is found. Alters IMGsource.
    std::vector<Point2D> extrairePoints(Bitmap& IMGsource, const ExtractionParams* params = nullptr);

    // The quadrilateral of the first four points drawn upright into a bitmap
    // as wide as the photo's larger side; nothing when the height would be
    // above 5000 pixels or is not at least one pixel.
    static std::optional<Bitmap> frontaliser(const Bitmap& donnees, const std::vector<Point2D>& points);

    static double AirePoly(const std::vector<Point2D>& points);
    static std::vector<Point2D> detecterIntersections(const std::vector<Point2D>& lignes_horizontales,
                                                      const std::vector<Point2D>& lignes_verticales);
    static std::optional<Point2D> lineIntersectLine(Point2D A, Point2D B, Point2D E, Point2D F);

private:
    std::function<void(double)> progress_fn;
    bool DEBUG = false;
};
