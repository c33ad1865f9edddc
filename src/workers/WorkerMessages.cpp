/*
 * Builds and takes apart the JSON arrays that pass between the two threads. Messages are flat with
 * the name or marker first, so receivers read them by position. The pixel and corner conversions
 * come in pairs, each reading the layout its partner writes, and the reading side checks kinds
 * before it converts.
 */
#include "workers/WorkerMessages.h"

#include <limits>
#include <stdexcept>

#include "file/Trace.h"

namespace {

// Compares at 64 bits before narrowing, so 2147483648 throws instead of turning negative. A float
// such as 640.0 is refused too, while zero and negative sides pass on to fromArgbBytes.
int sideOf(const nlohmann::json& value, const char* what) {
    if (!value.is_number_integer() || value.get<int64_t>() > std::numeric_limits<int>::max() ||
        value.get<int64_t>() < std::numeric_limits<int>::min()) {
        throw std::invalid_argument(std::string("pixel buffer ") + what +
                                    " is not a 32-bit integer: " + Trace::text(value));
    }
    return value.get<int>();
}

}  // namespace

nlohmann::json WorkerCommand::make(const std::string& name, const nlohmann::json& arguments) {
    nlohmann::json message = nlohmann::json::array({name});
    // Each argument becomes one element and a list stays nested: "a" with [[1, 2], 3] gives ["a",
    // [1, 2], 3].
    for (const auto& argument : arguments)
        message.push_back(argument);
    return message;
}

nlohmann::json WorkerProgress::make(const std::string& name, double value) {
    return nlohmann::json::array({TYPE, name, value});
}

bool WorkerProgress::is(const nlohmann::json& message) {
    // The empty test must come before message[0], which needs an element to refer to. Length and
    // value types are left to the receiver.
    return message.is_array() && !message.empty() && message[0] == TYPE;
}

nlohmann::json WorkerResult::make(const std::string& name, const nlohmann::json& values) {
    return WorkerCommand::make(name, values);
}

nlohmann::json PixelBuffer::fromBitmap(const Bitmap& bitmap) {
    return nlohmann::json::array(
        {nlohmann::json::binary(bitmap.toArgbBytes()), bitmap.width, bitmap.height});
}

Bitmap PixelBuffer::toBitmap(const nlohmann::json& bytes, const nlohmann::json& width,
                             const nlohmann::json& height) {
    if (!bytes.is_binary()) {
        throw std::invalid_argument("pixel buffer bytes are not a byte buffer: " +
                                    std::string(bytes.type_name()));
    }
    const auto& buffer = bytes.get_binary();
    return Bitmap::fromArgbBytes(buffer.data(), buffer.size(), sideOf(width, "width"),
                                 sideOf(height, "height"));
}

// Four points give eight numbers, and no points give an empty array, which toPoints reads back as
// no points.
nlohmann::json CornerArray::fromPoints(const std::vector<Point2D>& points) {
    nlohmann::json numbers = nlohmann::json::array();
    for (const Point2D& p : points) {
        numbers.push_back(p.x);
        numbers.push_back(p.y);
    }
    return numbers;
}

std::vector<Point2D> CornerArray::toPoints(const nlohmann::json& numbers) {
    // Refusing an odd count here is what lets the loop read numbers[i + 1] without a bounds test.
    if (!numbers.is_array() || numbers.size() % 2 != 0) {
        throw std::invalid_argument("corner array is not a list of x, y pairs: " +
                                    Trace::text(numbers));
    }
    std::vector<Point2D> points;
    points.reserve(numbers.size() / 2);
    for (std::size_t i = 0; i < numbers.size(); i += 2) {
        if (!numbers[i].is_number() || !numbers[i + 1].is_number()) {
            // The position is that of the pair's x, even when y is the wrong one: a bad fourth
            // number is reported at 2.
            throw std::invalid_argument("corner array holds a value that is not a number at " +
                                        std::to_string(i));
        }
        points.push_back({numbers[i].get<double>(), numbers[i + 1].get<double>()});
    }
    return points;
}
