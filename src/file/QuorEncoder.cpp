#include "file/QuorEncoder.h"

#include <ctime>
#include <deque>
#include <exception>
#include <iostream>
#include <optional>
#include <variant>
#include <vector>

#include "file/ImageEncoder.h"
#include "file/Manager.h"
#include "file/PdfWriter.h"
#include "file/Trace.h"
#include "platform/Deployment.h"

namespace {

struct Entry {
    std::variant<Bitmap, Manager::Bytes> data;
    std::string extension;
    std::string target;  // folder, "/", file name; no extension
};

// One queue per execution context.
thread_local std::deque<Entry> liste_images;
thread_local bool isRunning = false;

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The file's bytes, or nothing for an extension the encoder does not know.
std::optional<Manager::Bytes> encode(const Entry& entry) {
    if (entry.extension == "txt") {
        if (const auto* bytes = std::get_if<Manager::Bytes>(&entry.data)) return *bytes;
    } else if (const auto* bitmap = std::get_if<Bitmap>(&entry.data)) {
        if (entry.extension == "jpg") return ImageEncoder::jpeg(*bitmap, 80);
        if (entry.extension == "png") return ImageEncoder::png(*bitmap);
        if (entry.extension == "pdf") {
            const DeploymentSettings settings = Deployment::current();
            return PdfWriter::onePage(*bitmap,
                                      {settings.pdf_producer, settings.pdf_creator, localNow()});
        }
    }
    return std::nullopt;
}

void serve() {
    // Whatever happens to the head entry, it leaves the queue and the queue
    // becomes idle, so a later call serves the entries behind it.
    struct Done {
        ~Done() {
            liste_images.pop_front();
            isRunning = false;
        }
    };
    while (!liste_images.empty()) {
        isRunning = true;
        Done done;
        const Entry& entry = liste_images.front();
        std::optional<Manager::Bytes> bytes = encode(entry);
        if (!bytes) {
            std::cerr << "Format de fichier inconnu" << std::endl;
            continue;
        }
        const std::string file = entry.target + "." + entry.extension;
        try {
            Manager::saveFile(*bytes, file, true);
        } catch (const std::exception& failure) {
            // The answer stays as it is: the save screen learns of the file by
            // finding it. The log keeps why it never came.
            Trace::out(nlohmann::json{{"save failed", file}, {"error", failure.what()}});
        }
    }
}

// A name with a separator, or "." or "..", would write outside the folder.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

void enqueue(Entry entry, const std::string& filename) {
    if (!isPlainName(filename) || !isPlainName(entry.extension)) {
        Trace::out(nlohmann::json{{"save refused", entry.target + "." + entry.extension},
                                  {"error", "the name and extension must be plain file names"}});
        return;
    }
    liste_images.push_back(std::move(entry));
    if (!isRunning) serve();
}

}  // namespace

void QuorEncoder::add_file(const Bitmap& bitmap, const std::string& savePath,
                           const std::string& filename, const std::string& extension) {
    enqueue({bitmap, extension, savePath + "/" + filename}, filename);
}

void QuorEncoder::add_txt_file(const std::string& text, const std::string& savePath,
                               const std::string& filename) {
    enqueue({Manager::Bytes(text.begin(), text.end()), "txt", savePath + "/" + filename}, filename);
}
