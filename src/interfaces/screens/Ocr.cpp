/*
 * Recognition is split between two threads. recognise(), on the caller's thread, joins the codes
 * into one language string, checks the data files and builds the whitelist; run(), on thread_,
 * starts the shared engine, gives it a grey copy of the page and emits the text. The page and both
 * strings are copied into the thread, so the caller may drop its own at once.
 */
#include "interfaces/screens/Ocr.h"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "Main.h"
#include "file/Trace.h"
#include "interfaces/screens/Help.h"
#include "statiques/Config.h"

namespace {

// Writes one code point as one to four UTF-8 bytes, the lead byte first, then six bits in each
// byte after it. For 0xE9 the second case gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, int cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Grey levels, one byte a pixel: the engine binarises anyway, and this spares
// it guessing our channel order.
std::vector<unsigned char> greyLevels(const Bitmap& page) {
    std::vector<unsigned char> grey(std::size_t(page.width) * page.height);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const uint32_t p = page.pixels[i];
        // The weights add up to 1000, so white stays 255 and the sum, at most 255000, cannot
        // overflow; pure red gives 255 * 299 / 1000 = 76.
        grey[i] = (unsigned char)((((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 +
                                   (p & 0xFF) * 114) /
                                  1000);
    }
    return grey;
}

void logNoLanguageData(const std::string& languages) {
    Trace::out("ocr: no language data for \"" + languages + "\" in " + Ocr::datapath());
}

}  // namespace

Ocr::Ocr(QObject* parent) : QObject(parent) {}

Ocr::~Ocr() {
    // Destroying a std::thread that is still joinable ends the program, and joining one that was
    // not started throws, hence the test.
    if (thread_.joinable()) thread_.join();
}

std::string Ocr::whitelist(const std::vector<std::string>& codes) {
    std::vector<CharRange> ranges;
    for (const std::string& code : codes) {
        for (const LanguageOption& row : Help::languages_options) {
            if (row.code != code) continue;
            for (const CharRange& range : row.chars) {
                if (std::find(ranges.begin(), ranges.end(), range) == ranges.end()) {
                    ranges.push_back(range);
                }
            }
        }
    }
    std::string allowed;
    for (const CharRange& range : ranges) {
        for (int cp = range.first; cp < range.end; ++cp)
            appendUtf8(allowed, cp);
    }
    return allowed + Config::PONCTUATION;
}

std::string Ocr::datapath() {
    return Main::tesseract_datapath + "tessdata";
}

bool Ocr::hasData(const std::string& code) {
    // With an error code passed in, a missing folder gives false instead of an exception.
    std::error_code error;
    return !code.empty() &&
           std::filesystem::is_regular_file(datapath() + "/" + code + ".traineddata", error);
}

void Ocr::recognise(const Bitmap& page, const std::vector<std::string>& codes) {
    std::string languages;
    bool usable = false;
    for (const std::string& code : codes) {
        languages += (languages.empty() ? "" : "+") + code;
        // One code with data is enough to go on; the joined string still names the others.
        usable = usable || hasData(code);
    }
    // The engine takes an empty list as English and may crash inside on it,
    // so it is not started without a language it can load.
    if (!usable) {
        logNoLanguageData(languages);
        return;
    }
    // Assigning over a joinable thread would end the program. The join blocks the caller until the
    // earlier run is over.
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread(&Ocr::run, this, page, languages, whitelist(codes));
}

void Ocr::run(Bitmap page, std::string languages, std::string allowed) {
    tesseract::TessBaseAPI* engine = Main::tesseract.get();
    if (!engine) {
        Trace::out("ocr: the engine is not there yet");
        return;
    }
    if (engine->Init(datapath().c_str(), languages.c_str()) != 0) {
        logNoLanguageData(languages);
        return;
    }
    // Set after Init, because the engine takes such variables only once it is initialised.
    engine->SetVariable("tessedit_char_whitelist", allowed.c_str());
    const std::vector<unsigned char> grey = greyLevels(page);
    // One byte a pixel and no padding between rows, so a row is page.width bytes long.
    engine->SetImage(grey.data(), page.width, page.height, 1, page.width);
    // The engine hands over an array made with new[], which the caller must free.
    const std::unique_ptr<char[]> text(engine->GetUTF8Text());
    engine->Clear();
    // Emitted from this thread, the notice reaches its receivers queued, on
    // the interface thread.
    emit status_recognized(QString::fromUtf8(text ? text.get() : ""));
}
