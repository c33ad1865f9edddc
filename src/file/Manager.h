#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The app's file operations. Paths are resolved against the application's
// folder. download_file is defined in the app library (ManagerDownload.cpp),
// since it runs on the app's event loop and HTTP client.
class Manager {
  public:
    using Bytes = std::vector<uint8_t>;

    // Writes the whole buffer; with overwriteFile off, picks a free name by
    // the counter rule ("scan.pdf", "scan (1).pdf", ...; counters in folder
    // names are left alone; "notes" becomes "notes (1)"). The file is written
    // to a short temporary beside the target and renamed over it, so readers
    // never see it half written; a link in the target's place is replaced,
    // not written through, and anything else that is not a regular file is
    // left alone and the save refused. Returns the path written: the
    // canonical folder and the file's name. Throws std::runtime_error.
    static std::filesystem::path saveFile(const Bytes& bytes, const std::string& filename,
                                          bool overwriteFile = false);
    // The whole file. Throws std::runtime_error when it cannot be read, and
    // at once when it is not a regular file (see whyNotARegularFile).
    static Bytes readFile(const std::string& filename);
    // Settings and pictures are read and written only as regular files: a
    // named pipe would block the reader, a device or a folder is no one's
    // settings. Gives nothing for a regular file, a link to one, or nothing
    // at all (a dangling link too); else the path and what stands there.
    // Looks without opening, so never blocks. The path is taken as it is.
    static std::optional<std::string> whyNotARegularFile(const std::filesystem::path& path);
    static std::string getFileDir(const std::string& filename);
    static std::string getFileName(const std::string& filename, bool withExtension = false);
    static std::optional<std::string> getFileExtension(const std::string& filename);

    // Whether a file name is that of a temporary saveFile writes.
    static bool isTemporaryName(const std::string& name);
    // Deletes, in root's tree, the temporaries left by saves that were cut
    // short (their process no longer runs). Links are not followed.
    static void removeLeftoverTemporaries(const std::string& root);

    // Streams url into save_path (an absolute native path; otherwise throws
    // std::invalid_argument before any request), following redirects. The
    // target is created or truncated at once and always replaced. Returns at
    // once; the callbacks run later on the calling thread's Qt event loop:
    // onProgress with the running total of bytes received, then either
    // onComplete once, when the body has ended and is all on disk, or onError
    // once (an answer other than 2xx, a broken transfer, a body that is empty
    // or shorter than announced, under 1 KiB in download_inactivity_limit, a
    // failed write). The file is on the disk before onComplete. The body's
    // size is counted in 64 bits; onProgress's total wraps past 4 GiB. The
    // calling thread never waits on the disk, and reading the network waits
    // while the disk is download_backlog_limit behind. The default onError
    // writes to the debug log.
    static void download_file(const std::string& url, const std::string& save_path,
                              std::function<void()> onComplete = {}, bool overwrite = true,
                              std::function<void(const std::string&)> onError = {},
                              std::function<void(uint32_t)> onProgress = {});
    // Interface thread only; tests shorten it.
    static inline std::chrono::milliseconds download_inactivity_limit{std::chrono::seconds(30)};
    // Bytes taken from the network and not yet written, past which reading
    // waits for the disk; and what the network may hold for the download
    // meanwhile.
    static constexpr uint64_t download_backlog_limit = 4 << 20;
    static constexpr uint64_t download_read_buffer = 256 << 10;
};
