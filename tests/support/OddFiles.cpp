/*
 * Creates the non-regular files that tests put in place of a regular one, checks that they
 * survive, and frees readers stuck on a named pipe. PipeRelease does the last on its own thread,
 * which its destructor stops and joins.
 */
#include "support/OddFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

void PrintTo(const OddFile& odd, std::ostream* out) {
    *out << odd.kind;
}

const std::vector<OddFile>& oddFiles() {
    static const std::vector<OddFile> kinds = {
        {"named pipe", S_IFIFO, false},      {"folder", S_IFDIR, false},
        {"device node", S_IFCHR, false},     {"link to a named pipe", S_IFIFO, true},
        {"link to a folder", S_IFDIR, true}, {"link to a device node", S_IFCHR, true},
    };
    return kinds;
}

void makeOddFile(const OddFile& odd, const fs::path& place, const fs::path& elsewhere) {
    fs::create_directories(place.parent_path());
    fs::create_directories(elsewhere);
    // A link's target takes the same file name, in the other folder.
    const fs::path thing = odd.link ? elsewhere / place.filename() : place;
    int made = 0;
    if (odd.type == S_IFDIR)
        made = ::mkdir(thing.c_str(), 0755);
    else if (odd.type == S_IFIFO)
        made = ::mkfifo(thing.c_str(), 0644);
    else
        made = ::mknod(thing.c_str(), S_IFCHR | 0666, ::makedev(1, 3));
    // A fatal assertion returns from this helper only; the calling test goes on.
    ASSERT_EQ(made, 0) << "cannot make a " << odd.kind << " at " << thing << ": "
                       << std::strerror(errno);
    if (odd.link) fs::create_symlink(thing, place);
}

bool oddFileStands(const OddFile& odd, const fs::path& place) {
    struct stat own {
    }, led{};
    // lstat() looks at place itself, stat() at what a link leads to. A dangling link fails the
    // second and counts as not standing.
    if (::lstat(place.c_str(), &own) != 0 || ::stat(place.c_str(), &led) != 0) return false;
    const bool linkKept = odd.link == S_ISLNK(own.st_mode);
    return linkKept && (led.st_mode & S_IFMT) == odd.type;
}

PipeRelease::PipeRelease(std::vector<fs::path> pipes, std::chrono::milliseconds patience)
    : pipes_(std::move(pipes)), thread_([this, patience] { run(patience); }) {}

PipeRelease::~PipeRelease() {
    {
        // Set under the mutex, so that run() cannot miss the wake-up between checking stop_ and
        // sleeping.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void PipeRelease::run(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, patience, [this] { return stop_; })) return;
    // Repeats about every 20 ms until stopped, as a reader may arrive later.
    do {
        for (const fs::path& pipe : pipes_) {
            struct stat info {};
            // A pipe replaced by a regular file would open without any reader and set released_
            // wrongly.
            if (::stat(pipe.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) continue;
            // Succeeds only while a reader waits in its open().
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            released_ = true;
            ::close(fd);
        }
    } while (!wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_; }));
}
