#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "FuzzInput.h"
#include "file/Manager.h"

// The file-name functions of Manager on any path: the name splits into the
// text before its last "." and the extension, and the counter rule of an
// overwrite-free save always finds another name in the same folder.

namespace fs = std::filesystem;

namespace {

void checkNameParts(const std::string& path) {
    const std::string name = Manager::getFileName(path, true);
    const std::string stem = Manager::getFileName(path);
    const std::optional<std::string> extension = Manager::getFileExtension(path);
    fuzzCheck(name.find('/') == std::string::npos, "a file name holds a separator: " + name);
    if (extension) {
        fuzzCheck(extension->find('.') == std::string::npos, "an extension holds a dot");
        fuzzCheck(name == stem + "." + *extension, "name is not stem.extension: " + name);
    } else {
        fuzzCheck(name.find('.') == std::string::npos, "a name with a dot has no extension");
        fuzzCheck(name == stem, "a name without extension lost text: " + name);
    }
    fuzzCheck(fs::path(Manager::getFileDir(path)).is_absolute(), "a folder that is not absolute");
}

// A scratch folder for the whole run, emptied after each input.
struct Scratch {
    fs::path folder =
        fs::temp_directory_path() / ("orlavine-fuzz-names-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(folder); }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const fs::path& scratch() {
    static const Scratch made;
    return made.folder;
}

void checkFreeName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || name.size() > 200)
        return;
    const Manager::Bytes first{1}, second{2};
    const std::string target = (scratch() / name).string();
    try {
        const fs::path a = Manager::saveFile(first, target);
        const fs::path b = Manager::saveFile(second, target);
        fuzzCheck(a != b, "the second save replaced the first: " + a.string());
        fuzzCheck(a.parent_path() == b.parent_path(),
                  "the free name left the folder: " + b.string());
        fuzzCheck(Manager::readFile(a.string()) == first, "the first file changed");
        fuzzCheck(Manager::readFile(b.string()) == second, "the second file is not as written");
        fuzzCheck(
            !Manager::isTemporaryName(b.filename().string()) || Manager::isTemporaryName(name),
            "a free name looks like a temporary: " + b.string());
    } catch (const std::runtime_error&) {
        // A counter that grows past the file system's name limit: refused, not a fault.
    }
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(scratch(), ignored))
        fs::remove_all(entry.path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path(reinterpret_cast<const char*>(data), size);
    // A path cannot hold a NUL byte: the system would stop reading there.
    if (path.find('\0') != std::string::npos) return 0;
    checkNameParts(path);
    checkFreeName(path);
    return 0;
}
