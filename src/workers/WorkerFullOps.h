#pragma once

#include <nlohmann/json.hpp>

#include "imaging/ExtractionCarte.h"
#include "workers/WorkerCommandBase.h"

// The worker's root: finds a page's corners ("find_edges") and writes a page
// bitmap as a document ("save_file"). Holds nothing from one command to the
// next. The two operations are shared with the twins that carry one each.
class WorkerFullOps : public WorkerCommandBase {
  public:
    static constexpr const char* FIND_EDGES = "find_edges";
    static constexpr const char* SAVE_FILE = "save_file";

    WorkerFullOps();

    // Registers "find_edges" on root. With workerValues each command's fresh
    // extractor gets the worker's settings, otherwise it keeps its own.
    static void addFindEdges(WorkerCommandBase& root, bool workerValues);
    // Registers "save_file" on root.
    static void addSaveFile(WorkerCommandBase& root);

    // A command's fresh extractor: with workerValues it gets the worker's own
    // settings (which a command's settings may replace), else the extractor's.
    static ExtractionCarte newExtractor(bool workerValues);

    // Arguments: the pixel buffer (bytes, width, height) and optionally the
    // extractor settings, an object or null. Returns [CornerArray]. Reports
    // the extractor's progress through progress.
    static nlohmann::json find_edges(ExtractionCarte& extractor, const nlohmann::json& arguments,
                                     const Progress& progress);

    // Arguments: the pixel buffer, the folder, and optionally the file name
    // (default "temp") and extension (default "pdf"). Returns no values, once
    // the file is written.
    static nlohmann::json save_file(const nlohmann::json& arguments);
};
