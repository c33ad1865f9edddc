#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

// What can stand where the app expects a regular file, each made in a case's
// own folder: a named pipe, a folder, a device node (the null device's
// numbers, so that nothing it reads or writes does harm; tests run as root),
// and a link to each.
struct OddFile {
    const char* kind;
    mode_t type;  // S_IFIFO, S_IFDIR or S_IFCHR
    bool link;
};

void PrintTo(const OddFile& odd, std::ostream* out);

// The six of them, for tables of cases.
const std::vector<OddFile>& oddFiles();

// Makes odd at place; the thing a link leads to goes into the folder
// elsewhere, made if need be. Fails the case when it cannot be made.
void makeOddFile(const OddFile& odd, const std::filesystem::path& place,
                 const std::filesystem::path& elsewhere);

// Whether place still holds what makeOddFile put there: neither replaced nor
// turned into a regular file.
bool oddFileStands(const OddFile& odd, const std::filesystem::path& place);

// Once patience has passed, opens the named pipes for writing and closes
// them again, so that a reader stuck opening one goes on (and reads nothing)
// and its case fails rather than hangs. released() tells whether a reader
// was found waiting.
class PipeRelease {
  public:
    explicit PipeRelease(std::vector<std::filesystem::path> pipes,
                         std::chrono::milliseconds patience = std::chrono::seconds(3));
    ~PipeRelease();
    PipeRelease(const PipeRelease&) = delete;
    PipeRelease& operator=(const PipeRelease&) = delete;
    bool released() const { return released_; }

  private:
    void run(std::chrono::milliseconds patience);

    std::vector<std::filesystem::path> pipes_;
    std::atomic<bool> released_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};
