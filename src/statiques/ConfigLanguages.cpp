#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "file/Manager.h"
#include "file/Trace.h"
#include "interfaces/screens/Help.h"
#include "statiques/Config.h"

namespace {

namespace fs = std::filesystem;

// Long enough for a download under way to show by a growing partial file.
constexpr std::chrono::milliseconds LEFTOVER_CHECK_DELAY{2000};

// Paths and addresses are only ever built from the codes of the fixed table.
bool isKnownCode(const std::string& code) {
    return std::any_of(Help::languages_options.begin(), Help::languages_options.end(),
                       [&](const LanguageOption& row) { return row.code == code; });
}

fs::path dataFile(const std::string& code, const char* extension) {
    return fs::absolute(fs::path(Config::SAVE_PATH()) / "tessdata" / (code + extension));
}

fs::path installedFile(const std::string& code) {
    return dataFile(code, ".traineddata");
}
fs::path partialFile(const std::string& code) {
    return dataFile(code, ".traineddata_temp");
}

bool present(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

std::optional<std::uintmax_t> fileSize(const fs::path& file) {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    return size;
}

std::string megabytes(std::uintmax_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(bytes) / 1e6);
    return text;
}

std::vector<std::string> knownCodes(const std::vector<std::string>& codes) {
    std::vector<std::string> known;
    for (const std::string& code : codes) {
        if (isKnownCode(code))
            known.push_back(code);
        else
            Trace::out("unknown language code ignored: " + code);
    }
    return known;
}

void eraseAll(std::vector<std::string>& list, const std::string& code) {
    list.erase(std::remove(list.begin(), list.end(), code), list.end());
}

// The engine refuses a count of entries above this, in either byte order.
constexpr uint64_t MAX_DATA_ENTRIES = 1000;
constexpr uint64_t ABSENT_ENTRY = uint64_t(-1);

uint64_t number(const unsigned char* bytes, int width, bool bigEndian) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | bytes[bigEndian ? i : width - 1 - i];
    return value;
}

// Why the file is not language data as the engine reads it, or nothing when
// it is: a 32-bit count of entries, a 64-bit offset per entry (-1 for an
// absent one), then the entries back to back from the end of that table to
// the end of the file. Only the header is read, so this is quick on the
// interface thread whatever the file's size.
std::optional<std::string> languageDataFault(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) return "it cannot be read";
    unsigned char head[4];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return "it is too short to hold a count of entries";
    bool bigEndian = false;
    uint64_t count = number(head, 4, bigEndian);
    if (count > MAX_DATA_ENTRIES) {
        bigEndian = true;
        count = number(head, 4, bigEndian);
    }
    if (count > MAX_DATA_ENTRIES) return "it does not start with a count of entries";
    const uint64_t tableEnd = 4 + 8 * count;
    if (tableEnd > size)
        return "its table of " + std::to_string(count) + " entries runs past its end";
    std::vector<unsigned char> table(8 * count);
    if (!in.read(reinterpret_cast<char*>(table.data()), std::streamsize(table.size())))
        return "it cannot be read";
    std::optional<uint64_t> previous;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t offset = number(&table[8 * i], 8, bigEndian);
        if (offset == ABSENT_ENTRY) continue;
        // The engine reads the entries in table order, each where the one
        // before it ends, the last up to the end of the file.
        const bool inOrder = previous ? offset > *previous : offset == tableEnd;
        if (!inOrder || offset >= size)
            return "its entry " + std::to_string(i) + " at byte " + std::to_string(offset) +
                   " is out of place in its " + std::to_string(size) + " bytes";
        previous = offset;
    }
    if (!previous) return "it holds no entry";
    return std::nullopt;
}

}  // namespace

void Config::check_tesseract() {
    Store& s = store();
    Trace::out("checking packages");
    s._ocr_languages.clear();
    for (const LanguageOption& row : Help::languages_options) {
        if (present(installedFile(row.code))) {
            s._ocr_languages.push_back(row.code);
            Trace::out("package " + row.code + " found");
        }
    }
    find_leftovers();
    download_next_package();
}

// A download cut short by the end of an earlier run left its partial file:
// once it is clear that no download is writing it, it is fetched again.
void Config::find_leftovers() {
    const uint64_t life = store().life;
    for (const LanguageOption& row : Help::languages_options) {
        if (present(installedFile(row.code))) continue;
        std::optional<std::uintmax_t> size = fileSize(partialFile(row.code));
        if (!size) continue;
        Trace::out(row.code + " leftover found " + megabytes(*size));
        QTimer::singleShot(LEFTOVER_CHECK_DELAY, [life, code = row.code, size = *size] {
            if (store().life == life) resume_leftover(code, size);
        });
    }
}

void Config::resume_leftover(const std::string& code, std::uintmax_t size) {
    Store& s = store();
    std::optional<std::uintmax_t> now = fileSize(partialFile(code));
    Trace::out(code + " leftover size " + (now ? megabytes(*now) : std::string("none")));
    if (now != size || present(installedFile(code))) return;
    Trace::out("resume download " + code);
    auto& queue = s.languages_downloading;
    if (std::find(queue.begin(), queue.end(), code) == queue.end()) queue.push_back(code);
    download_next_package();
}

void Config::download_packages(const std::vector<std::string>& codes) {
    ensureInit();
    Store& s = store();
    for (const std::string& code : knownCodes(codes))
        s.languages_downloading.push_back(code);
    download_next_package();
}

void Config::remove_packages(const std::vector<std::string>& codes) {
    ensureInit();
    Store& s = store();
    for (const std::string& code : knownCodes(codes)) {
        const fs::path file = installedFile(code);
        if (!present(file)) continue;
        // A file that stays on disk stays installed, so the list keeps telling the truth.
        std::error_code ec;
        if (!fs::remove(file, ec) && ec) {
            Trace::out("can't delete package " + code + ": " + ec.message());
            continue;
        }
        eraseAll(s._ocr_languages, code);
    }
}

void Config::download_next_package() {
    Store& s = store();
    Trace::out("download next package");
    if (s.is_downloading || s.languages_downloading.empty()) return;
    s.is_downloading = true;
    const std::string code = s.languages_downloading.back();
    s.languages_downloading.pop_back();
    s._ocr_languages.push_back(code);
    download_tesseract_package(code);
}

void Config::download_tesseract_package(const std::string& code) {
    Store& s = store();
    if (present(installedFile(code))) {
        s.is_downloading = false;
        download_next_package();
        return;
    }
    const uint64_t id = ++s.serial;
    s.active_download = id;
    // Each notice is taken once, and only while this download is the current one.
    auto current = [id] {
        if (store().active_download != id) return false;
        store().active_download = 0;
        return true;
    };
    try {
        Manager::download_file(
            TESSDATA_URL() + code + ".traineddata", partialFile(code).string(),
            [current, code] {
                if (current()) finish_download(code);
            },
            true,
            [current, code](const std::string& error) {
                if (current()) fail_download(code, error);
            });
    } catch (const std::exception& e) {
        if (current()) fail_download(code, e.what());
    }
}

void Config::finish_download(const std::string& code) {
    // A portal, a proxy or a server in trouble may answer with a page of its own.
    if (const std::optional<std::string> fault = languageDataFault(partialFile(code))) {
        fail_download(code, "not language data: " + *fault);
        return;
    }
    std::error_code ec;
    fs::rename(partialFile(code), installedFile(code), ec);
    if (ec) {
        fail_download(code, ec.message());
        return;
    }
    Trace::out("package " + code + " installed");
    store().is_downloading = false;
    download_next_package();
}

// A failed download leaves nothing behind: no partial file, and the code is
// no longer counted as installed. The queue goes on.
void Config::fail_download(const std::string& code, const std::string& message) {
    Store& s = store();
    Trace::out("download of package " + code + " failed: " + message);
    std::error_code ec;
    fs::remove(partialFile(code), ec);
    eraseAll(s._ocr_languages, code);
    s.is_downloading = false;
    download_next_package();
}
