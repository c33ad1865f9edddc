/*
 * Draws extractor settings and small grey pages from the fuzzer's bytes, and tells whether given
 * settings keep the work bounded. Each draw moves the shared input forward, so the order of the
 * calls is part of what an input means: reordering them changes the case that a kept input stands
 * for.
 */
#include "RandomPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// One setting: absent, or a value of the kinds the worker may be sent.
void putSetting(FuzzInput& in, nlohmann::json& settings, const char* key, double lo, double hi) {
    // Two draws in eight reach the default and give a number in range. A used-up input draws 0,
    // which leaves the key out.
    switch (in.below(8)) {
        case 0:
            return;
        case 1:
            settings[key] = 0;
            return;
        case 2:
            settings[key] = std::numeric_limits<double>::quiet_NaN();
            return;
        case 3:
            settings[key] = in.byte() % 2 == 1;
            return;
        case 4:
            settings[key] = "3";
            return;
        case 5:
            settings[key] = nullptr;
            return;
        default:
            settings[key] = in.real(lo, hi);
            return;
    }
}

}  // namespace

nlohmann::json randomSettings(FuzzInput& in) {
    nlohmann::json settings = nlohmann::json::object();
    putSetting(in, settings, "floux", -4, 12);
    putSetting(in, settings, "pas", 0.25, 200);
    putSetting(in, settings, "seuilBasOuf", -10, 300);
    putSetting(in, settings, "nb_lignes", -4, 24);
    putSetting(in, settings, "debug", 0, 1);
    if (in.below(4) == 0) {
        nlohmann::json angles = nlohmann::json::array();
        for (uint32_t n = in.below(6); n > 0; --n)
            angles.push_back(in.real(-360, 360));
        settings["angles"] = angles;
    }
    return settings;
}

Bitmap randomPage(FuzzInput& in) {
    const int w = 8 + int(in.below(57));
    const int h = 8 + int(in.below(57));
    Point2D corner[4];
    // Corners may lie up to a quarter of the side outside the picture: for a width of 40, x runs
    // from -10 to 50.
    for (Point2D& p : corner)
        p = {in.real(-w / 4.0, w * 1.25), in.real(-h / 4.0, h * 1.25)};
    const uint32_t ground = in.byte(), page = in.byte();
    const std::string noise = in.text(255);
    Bitmap bitmap(w, h, false, 0xFF000000);
    std::size_t next = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int i = 0; i < 4; ++i) {
                const Point2D a = corner[i], b = corner[(i + 1) % 4];
                // The sign of the cross product tells on which side of the edge the pixel lies.
                // Four equal signs, +4 or -4, mean inside, so corners may run either way round;
                // three against one give 2 or -2, which is ground.
                inside += (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) > 0 ? 1 : -1;
            }
            int level = std::abs(inside) == 4 ? int(page) : int(ground);
            // Each signed byte shifts the level by -32 to 31, and the noise starts over when it
            // runs out.
            if (!noise.empty()) level += int(int8_t(noise[next++ % noise.size()])) / 4;
            const uint32_t v = uint32_t(std::clamp(level, 0, 255));
            bitmap.setPixel32(x, y, 0xFF000000 | v << 16 | v << 8 | v);
        }
    }
    return bitmap;
}

bool boundedWork(const nlohmann::json& settings) {
    if (!settings.is_object()) return true;
    auto below = [&](const char* key, double limit) {
        auto it = settings.find(key);
        // A missing key or a value that is not a number passes; a NaN is a number to the JSON
        // library and fails the comparison.
        return it == settings.end() || !it->is_number() || it->get<double>() <= limit;
    };
    auto pas = settings.find("pas");
    // The size of the step counts, not its sign: -0.5 passes, while the 0 that putSetting may
    // store is turned down.
    if (pas != settings.end() && pas->is_number() && std::abs(pas->get<double>()) < 0.25)
        return false;
    auto angles = settings.find("angles");
    if (angles != settings.end() && angles->is_array() && angles->size() > 64) return false;
    return below("nb_lignes", 24);
}
