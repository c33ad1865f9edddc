#include "file/Explorateur.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QString>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "file/Manager.h"
#include "file/Trace.h"
#include "platform/Deployment.h"
#include "platform/Device.h"
#include "platform/SystemViewer.h"
#include "statiques/Config.h"

namespace fs = std::filesystem;

namespace {

// The path's lexical normal form, without a trailing separator but for "/".
std::string nativeForm(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal.string();
}

std::string lowerCase(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

// The file utilities' rule, in lower case: "report.PDF" -> "pdf",
// ".profile" -> "profile", "draft." -> "", none for "README".
std::optional<std::string> lowerExtension(const fs::path& file) {
    std::optional<std::string> extension = Manager::getFileExtension(file.string());
    if (!extension) return std::nullopt;
    return lowerCase(*extension);
}

bool isShown(const fs::path& file, const std::vector<std::string>& extensions) {
    // A save under way, or one cut short, is not a document.
    if (Manager::isTemporaryName(file.filename().string())) return false;
    auto extension = lowerExtension(file);
    if (!extension) return extensions.empty();
    if (extensions.empty()) return *extension != "json";
    return std::find(extensions.begin(), extensions.end(), *extension) != extensions.end();
}

struct Entry {
    fs::path path;
    bool folder;
    bool link;
};

// The folder's entries in the listing's order; a folder that cannot be listed
// is logged and has none.
std::vector<Entry> listFolder(const fs::path& folder) {
    std::vector<Entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code unreadable;
        const bool folder = it->is_directory(unreadable);
        entries.push_back({it->path(), folder, it->is_symlink(unreadable)});
    }
    if (error) {
        Trace::out(fs::filesystem_error("Couldn't list the folder", folder, error).what());
        return {};
    }
    return entries;
}

// By name, comparing UTF-16 code units (bytes break the rare tie of two
// names that are not valid UTF-8).
void sortByName(std::vector<fs::path>& files) {
    std::vector<std::pair<std::u16string, fs::path>> keyed;
    keyed.reserve(files.size());
    for (auto& file : files) {
        keyed.emplace_back(QString::fromStdString(file.filename()).toStdU16String(),
                           std::move(file));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second.filename().native() < b.second.filename().native();
    });
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i] = std::move(keyed[i].second);
}

// Nanoseconds since the epoch: the birth time where the file system keeps
// one, else the last status change; the oldest possible when unreadable.
std::int64_t creationDate(const fs::path& file) {
    struct statx info {};
    if (statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_CTIME, &info) != 0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    const statx_timestamp& stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
    return static_cast<std::int64_t>(stamp.tv_sec) * 1'000'000'000 + stamp.tv_nsec;
}

// The path relative to the phone's external storage: "/sdcard/Scanned/a.pdf"
// becomes "/Scanned/a.pdf"; any other path stays whole.
std::string externalStoragePath(const fs::path& file) {
    constexpr std::string_view PHONE_ROOT = "/sdcard";
    std::string native = nativeForm(file);
    if (native.starts_with(PHONE_ROOT) &&
        (native.size() == PHONE_ROOT.size() || native[PHONE_ROOT.size()] == '/')) {
        native.erase(0, PHONE_ROOT.size());
    }
    return native;
}

}  // namespace

Explorateur::Explorateur(const std::string& _racine_android,
                         std::optional<std::string> _racine_desktop,
                         const std::string& _racine_ios) {
    const std::string android = _racine_android.empty() ? Config::SAVE_PATH() : _racine_android;
    const std::string maker = Device::manufacturer();
    std::string root;
    if (maker.find("Android") != std::string::npos) {
        Trace::out("Android");
        root = android;
    } else if (maker.find("iOS") != std::string::npos) {
        Trace::out("ios");
        root = _racine_ios;
    } else {
        Trace::out("Desktop");
        root = _racine_desktop ? *_racine_desktop : Deployment::current().racine_desktop;
    }
    save_level = root;

    const fs::path folder = nativeForm(fs::path(Device::applicationDirectory()) / root);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        Trace::out(error.message());
        Trace::out("Couldn't create " + root + " folder");
    }

    fs::path top = folder;
    while (top.has_relative_path())
        top = top.parent_path();
    top_level = top.string();

    current_folder = folder;
    save_level = folder.string();
    refresh();
}

void Explorateur::files_types_to_display(const std::vector<std::string>& input) {
    show_only = input;
}

std::vector<Explorateur::File> Explorateur::refresh(const std::string& path,
                                                    std::vector<std::string>* filter_extension) {
    if (!path.empty()) {
        if (!fs::path(path).is_absolute()) {
            throw std::invalid_argument("refresh: \"" + path + "\" is not an absolute path");
        }
        current_folder = nativeForm(path);
    }
    std::vector<std::string> extensions = show_only;
    if (filter_extension) {
        for (auto& extension : *filter_extension)
            extension = lowerCase(extension);
        extensions = *filter_extension;
    }

    list_files.clear();
    list_folders.clear();
    if (current_folder.native() == top_level) {
        parentFile.reset();
    } else {
        parentFile = current_folder.parent_path();
    }
    for (auto& entry : listFolder(current_folder)) {
        if (entry.folder) {
            list_folders.push_back(std::move(entry.path));
        } else if (isShown(entry.path, extensions)) {
            list_files.push_back(std::move(entry.path));
        }
    }
    sortByName(list_files);
    sortByName(list_folders);

    std::vector<File> listed = list_folders;
    listed.insert(listed.end(), list_files.begin(), list_files.end());
    return listed;
}

namespace {

// Whether a link's target lies in the tree of root (a canonical path).
bool leadsInside(const fs::path& link, const fs::path& root) {
    std::error_code error;
    const fs::path target = fs::canonical(link, error);
    if (error) return false;
    const fs::path relative = target.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::vector<Explorateur::File> Explorateur::get_recents() {
    current_folder = save_level;
    std::error_code unresolved;
    const fs::path realRoot = fs::canonical(current_folder, unresolved);
    std::vector<fs::path> stack{current_folder};
    // A link back up the tree would otherwise be walked for ever.
    std::set<fs::path> visited;
    std::vector<std::pair<std::int64_t, fs::path>> found;
    while (!stack.empty()) {
        fs::path folder = std::move(stack.back());
        stack.pop_back();
        std::error_code error;
        fs::path real = fs::canonical(folder, error);
        if (!visited.insert(error ? folder : real).second) continue;
        for (auto& entry : listFolder(folder)) {
            // The recent documents are those of the tree: a link out of it is
            // not followed.
            if (entry.link && (unresolved || !leadsInside(entry.path, realRoot))) continue;
            if (entry.folder) {
                stack.push_back(std::move(entry.path));
            } else if (isShown(entry.path, show_only)) {
                found.emplace_back(creationDate(entry.path), std::move(entry.path));
            }
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    std::vector<File> recents;
    recents.reserve(found.size());
    for (auto& [date, file] : found)
        recents.push_back(std::move(file));
    return recents;
}

std::string Explorateur::reset() {
    refresh(save_level);
    return save_level;
}

void Explorateur::deleteFiles(const std::vector<File>& targets) {
    for (const auto& target : targets) {
        std::error_code error;
        // A folder would go with everything in it: only files are deleted here.
        if (fs::is_directory(target, error)) {
            throw fs::filesystem_error("deleteFiles: a folder is not deleted", target,
                                       std::make_error_code(std::errc::is_a_directory));
        }
        if (!fs::remove(target, error)) {
            throw fs::filesystem_error(
                "deleteFiles: couldn't delete", target,
                error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
        }
    }
    refresh();
}

void Explorateur::share(const std::vector<File>& input) {
    const std::string applicationFolder = Device::applicationDirectory();
    std::vector<std::string> paths;
    for (const auto& file : input)
        paths.push_back(applicationFolder + externalStoragePath(file));
    if (paths.empty()) return;

    _share = ShareChooser::open();
    ShareChooser* connection = _share.get();
    connection->onStatus([connection](const std::string& status) {
        if (status == "RETURNED" || status == "ERROR") connection->close();
    });
    connection->share("Share files :", paths);
}

void Explorateur::open_file(const File& file) {
    auto extension = lowerExtension(file);
    if (!extension) return;
    if (*extension != "pdf") {
        share({file});
        return;
    }
    // A correct file URL for the native path, every character encoded: pasting
    // "file:///" before an absolute path would give four slashes and leave
    // spaces, "#" and "%" to break the address.
    const QUrl url = SystemViewer::fileUrl(nativeForm(file));
    if (!SystemViewer::openUrl(url)) {
        Trace::out("Couldn't open " + url.toString(QUrl::FullyEncoded).toStdString());
    }
}
