#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzInput.h"
#include "FuzzSaveRoot.h"
#include "statiques/Config.h"

// Any bytes as "params.json": the store starts from them, writes its record
// back, and starting again from what it wrote gives the same settings and,
// written once more, the same bytes.

namespace fs = std::filesystem;

namespace {

// The store's download queue needs the Qt application object.
struct Setting : FuzzSaveRoot<QCoreApplication> {
    Setting() : FuzzSaveRoot("params") {}
    fs::path params() const { return root() / Config::params_file_name; }
};

const Setting& setting() {
    static const Setting made;
    return made;
}

std::string readBack(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every setting the store hands out, as one value to compare.
nlohmann::json loaded() {
    Config::resetForTests();
    return nlohmann::json{{"categories", Config::categories()},
                          {"include_date", Config::include_date()},
                          {"file_save_name", Config::file_save_name()},
                          {"ocr_languages", Config::ocr_languages()},
                          {"share_after_save", Config::share_after_save()},
                          {"last_category", Config::last_category()}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const Setting& here = setting();
    std::ofstream(here.params(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    const nlohmann::json first = loaded();
    Config::save_params(true);
    const std::string written = readBack(here.params());
    fuzzCheck(nlohmann::json::accept(written), "the settings written are not JSON: " + written);

    const nlohmann::json second = loaded();
    fuzzCheck(first.dump() == second.dump(),
              "settings read back differ:\n" + first.dump() + "\n" + second.dump());
    Config::save_params(true);
    fuzzCheck(readBack(here.params()) == written, "writing the same settings twice differs:\n" +
                                                      written + "\n" + readBack(here.params()));
    Config::resetForTests();
    return 0;
}
