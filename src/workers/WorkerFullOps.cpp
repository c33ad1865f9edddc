/*
 * Turns the JSON arguments of a command into calls on the extractor and the encoder, and what they
 * yield back into JSON values. Static functions register the operations on whatever root they are
 * given, so the full root and the single-operation roots run the same code. An argument of the
 * wrong kind ends an operation with std::invalid_argument.
 */
#include "workers/WorkerFullOps.h"

#include <stdexcept>

#include "file/QuorEncoder.h"
#include "file/Trace.h"
#include "workers/WorkerMessages.h"

namespace {

// Takes a JSON string only: a number or null throws rather than being converted, and the message
// says which argument it was.
std::string textArgument(const nlohmann::json& value, const char* what) {
    if (!value.is_string())
        throw std::invalid_argument(std::string("save_file ") + what +
                                    " is not a text: " + Trace::text(value));
    return value.get<std::string>();
}

}  // namespace

WorkerFullOps::WorkerFullOps() {
    addFindEdges(*this, true);
    addSaveFile(*this);
}

void WorkerFullOps::addFindEdges(WorkerCommandBase& root, bool workerValues) {
    // A failed detection answers "no page found", which every sender understands.
    root.addOperation(FIND_EDGES, 3, 4, nlohmann::json::array({nlohmann::json::array()}),
                      [workerValues](const nlohmann::json& arguments, const Progress& progress) {
                          ExtractionCarte extractor = newExtractor(workerValues);
                          return find_edges(extractor, arguments, progress);
                      });
}

void WorkerFullOps::addSaveFile(WorkerCommandBase& root) {
    root.addOperation(
        SAVE_FILE, 4, 6, nlohmann::json::array(),
        [](const nlohmann::json& arguments, const Progress&) { return save_file(arguments); });
}

ExtractionCarte WorkerFullOps::newExtractor(bool workerValues) {
    ExtractionCarte extractor;
    if (!workerValues) return extractor;
    extractor.floux = 3;
    extractor.pas = 0.6;
    extractor.nb_lignes = 10;
    extractor.seuilBasOuf = 25;
    extractor.distanceMin = 10;
    return extractor;
}

nlohmann::json WorkerFullOps::find_edges(ExtractionCarte& extractor,
                                         const nlohmann::json& arguments,
                                         const Progress& progress) {
    Bitmap bitmap = PixelBuffer::toBitmap(arguments.at(0), arguments.at(1), arguments.at(2));

    ExtractionParams params;
    // A missing or null fourth argument leaves the params as they were built.
    if (arguments.size() > 3 && !arguments[3].is_null()) {
        if (!arguments[3].is_object()) {
            throw std::invalid_argument("find_edges settings are not an object: " +
                                        Trace::text(arguments[3]));
        }
        params.values = arguments[3];
    }
    // The progress entry is always the worker's own.
    params.values.erase("progress");
    params.progress = progress;

    // The outer array holds the result values, so all corners travel as one value: two points give
    // [[x0, y0, x1, y1]].
    return nlohmann::json::array(
        {CornerArray::fromPoints(extractor.extrairePoints(bitmap, &params))});
}

nlohmann::json WorkerFullOps::save_file(const nlohmann::json& arguments) {
    const Bitmap bitmap = PixelBuffer::toBitmap(arguments.at(0), arguments.at(1), arguments.at(2));
    const std::string path = textArgument(arguments.at(3), "folder");
    // The defaults go by the argument count alone, so with five arguments the extension is "pdf".
    // A null in either place does not count as missing and throws in textArgument.
    const std::string name = arguments.size() > 4 ? textArgument(arguments[4], "name") : "temp";
    const std::string extension =
        arguments.size() > 5 ? textArgument(arguments[5], "extension") : "pdf";
    // Writes the whole file before it returns, so the answer follows a complete file.
    QuorEncoder::add_file(bitmap, path, name, extension);
    return nlohmann::json::array();
}
