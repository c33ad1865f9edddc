// Reading params.json at start-up beside a plain parse of the same bytes: the
// store's read, depth bound included, should stay within twice the parse
// whatever the size of the category tree (counter "x_plain_parse").

#include <benchmark/benchmark.h>
#include <unistd.h>

// A Qt header links the app library, which holds the settings store.
#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "BenchSupport.h"
#include "file/Manager.h"
#include "platform/Deployment.h"
#include "statiques/Config.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every category at the top of the tree, as the category editor adds them.
std::string paramsWithCategories(int count) {
    json tree = json::array();
    for (int i = 0; i < count; ++i)
        tree.push_back({{"text", "Category " + std::to_string(i)}, {"children", nullptr}});
    return json{{"categories", tree},
                {"include_date", true},
                {"file_save_name", "scan"},
                {"ocr_languages", json::array()},
                {"last_category", json::array()}}
        .dump();
}

// A save root of its own holding the file, for the run of the program.
struct Fixture {
    explicit Fixture(int categories) {
        char pattern[] = "/tmp/orlavine-bench-config-XXXXXX";
        root = ::mkdtemp(pattern);
        text = paramsWithCategories(categories);
        std::ofstream(root / Config::params_file_name, std::ios::binary) << text;
        DeploymentSettings settings = Deployment::current();
        settings.save_root = root.string();
        settings.trace_file = (root / "trace.log").string();
        Deployment::set(settings);
    }
    ~Fixture() { fs::remove_all(root); }
    fs::path root;
    std::string text;
};

constexpr int CATEGORIES = 200000;

Fixture& fixture() {
    static Fixture f(CATEGORIES);
    return f;
}

void BM_PlainParse(benchmark::State& state) {
    const Manager::Bytes bytes = Manager::readFile((fixture().root / "params.json").string());
    benchSupport::timeBaseline(state, "params", 1, [&] {
        json parsed = json::parse(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(parsed);
    });
}
BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond);

// The store's first use, as the file browser makes it at start-up: the file
// read whole, bounded in depth, parsed and its settings copied.
void BM_StartUpRead(benchmark::State& state) {
    fixture();
    benchSupport::timeAgainstBaseline(state, "x_plain_parse", "params", 1, [] {
        Config::resetForTests();
        benchmark::DoNotOptimize(Config::categories().size());
    });
    if (Config::categories().size() != CATEGORIES) state.SkipWithError("the file was not read");
}
BENCHMARK(BM_StartUpRead)->Unit(benchmark::kMillisecond);

}  // namespace
