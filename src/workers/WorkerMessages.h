#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

// The message forms between the interface thread and the worker. Each message
// is a JSON array; byte buffers travel as the JSON binary type.

// The command name followed by its arguments, towards the worker.
struct WorkerCommand {
    static nlohmann::json make(const std::string& name, const nlohmann::json& arguments);
};

// "type:progress", the command name and one value, from the worker.
struct WorkerProgress {
    static constexpr const char* TYPE = "type:progress";
    static nlohmann::json make(const std::string& name, double value);
    static bool is(const nlohmann::json& message);
};

// The command name followed by the result values, exactly one per command.
struct WorkerResult {
    static nlohmann::json make(const std::string& name, const nlohmann::json& values);
};

// A bitmap as three consecutive values: its pixels as bytes (alpha, red, green,
// blue per pixel, row by row from the top left), its width and its height.
struct PixelBuffer {
    static nlohmann::json fromBitmap(const Bitmap& bitmap);
    // Rebuilds an opaque bitmap, keeping red, green and blue. Throws
    // std::invalid_argument naming the value that is of the wrong kind, not
    // positive, or too short for the size.
    static Bitmap toBitmap(const nlohmann::json& bytes, const nlohmann::json& width,
                           const nlohmann::json& height);
};

// Points flattened as x0, y0, x1, y1 and so on, in pixels of the bitmap sent.
struct CornerArray {
    static nlohmann::json fromPoints(const std::vector<Point2D>& points);
    // Throws std::invalid_argument unless it is a list of an even count of numbers.
    static std::vector<Point2D> toPoints(const nlohmann::json& numbers);
};
