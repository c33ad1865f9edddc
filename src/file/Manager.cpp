#include "file/Manager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

#include "file/Trace.h"
#include "platform/Device.h"

namespace fs = std::filesystem;

namespace {

fs::path resolve(const std::string& filename) {
    fs::path path(filename);
    if (path.is_absolute()) return path;
    return fs::path(Device::applicationDirectory()) / path;
}

fs::path canonicalForm(const fs::path& path) {
    return fs::weakly_canonical(path);
}

// The canonical folder and the file's own name: a link in the last place is
// the file itself, which a save replaces, never the place it points to.
fs::path canonicalTarget(const fs::path& path) {
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") return canonicalForm(path);
    return canonicalForm(path.parent_path()) / name;
}

// Temporaries are ".orlavine-", the writer's process id in ten digits, "-",
// eight hex digits and ".tmp": short whatever the target's name, and
// recognisable by the clean-up, which spares those of a process still running.
constexpr std::string_view TEMPORARY_PREFIX = ".orlavine-";
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";
constexpr std::size_t TEMPORARY_PID_DIGITS = 10;
constexpr std::size_t TEMPORARY_RANDOM_DIGITS = 8;
constexpr std::size_t TEMPORARY_LENGTH = TEMPORARY_PREFIX.size() + TEMPORARY_PID_DIGITS + 1 +
                                         TEMPORARY_RANDOM_DIGITS + TEMPORARY_SUFFIX.size();

std::string temporaryName(uint32_t random) {
    char middle[32];
    std::snprintf(middle, sizeof middle, "%010ld-%08x", static_cast<long>(::getpid()), random);
    return std::string(TEMPORARY_PREFIX) + middle + std::string(TEMPORARY_SUFFIX);
}

bool allDigits(std::string_view text, bool hex) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [hex](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                   : std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// The writer's process id, when name is one of our temporaries.
std::optional<long long> temporaryWriter(std::string_view name) {
    if (name.size() != TEMPORARY_LENGTH || !name.starts_with(TEMPORARY_PREFIX) ||
        !name.ends_with(TEMPORARY_SUFFIX))
        return std::nullopt;
    const std::string_view pid = name.substr(TEMPORARY_PREFIX.size(), TEMPORARY_PID_DIGITS);
    const std::size_t dash = TEMPORARY_PREFIX.size() + TEMPORARY_PID_DIGITS;
    const std::string_view random = name.substr(dash + 1, TEMPORARY_RANDOM_DIGITS);
    if (name[dash] != '-' || !allDigits(pid, false) || !allDigits(random, true))
        return std::nullopt;
    return std::stoll(std::string(pid));
}

bool processRuns(long long pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The last component of a path, ignoring trailing separators.
std::string lastComponent(const std::string& filename) {
    std::string path = resolve(filename).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path.substr(path.find_last_of('/') + 1);
}

struct NameParts {
    std::string stem;  // the text before the last "."
    std::optional<std::string> extension;
};

NameParts splitName(const std::string& name) {
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos) return {name, std::nullopt};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

struct Counter {
    std::size_t begin, end;  // "(" to ")" inclusive
};

// Every "(" digits ")" of a name, left to right, not overlapping.
std::vector<Counter> counters(const std::string& name) {
    std::vector<Counter> found;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '(') continue;
        std::size_t j = i + 1;
        while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j])))
            ++j;
        if (j > i + 1 && j < name.size() && name[j] == ')') {
            found.push_back({i, j});
            i = j;
        }
    }
    return found;
}

// The counter rule: every counter of the file's own name becomes the first
// counter plus one; without a counter, " (1)" goes before the extension.
// Folder names are left alone, so the file stays in its folder.
fs::path nextFreeCandidate(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::vector<Counter> found = counters(name);
    if (!found.empty()) {
        // Read in 32-bit signed arithmetic, as the counter is an int.
        uint32_t value = 0;
        for (std::size_t i = found[0].begin + 1; i < found[0].end; ++i)
            value = value * 10 + uint32_t(name[i] - '0');
        const std::string replacement = "(" + std::to_string(int32_t(value + 1)) + ")";
        std::string renamed;
        std::size_t from = 0;
        for (const Counter& counter : found) {
            renamed += name.substr(from, counter.begin - from) + replacement;
            from = counter.end + 1;
        }
        return path.parent_path() / (renamed + name.substr(from));
    }
    const NameParts parts = splitName(name);
    std::string renamed = parts.stem + " (1)";
    if (parts.extension) renamed += "." + *parts.extension;
    return path.parent_path() / renamed;
}

[[noreturn]] void fail(const std::string& what, const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// Writes next to the target and renames over it, so that a reader sees the
// old file or the new one, and a crash never leaves a truncated file.
void writeAtomically(const fs::path& target, const Manager::Bytes& bytes) {
    fs::create_directories(target.parent_path());
    std::random_device seed;
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = target.parent_path() / temporaryName(seed());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 100)) fail("cannot create", temporary);
    }
    // Leaves nothing behind on failure and reports the first error.
    auto abandon = [&](const char* what, bool open) {
        const int error = errno;
        if (open) ::close(fd);
        ::unlink(temporary.c_str());
        errno = error;
        fail(what, target);
    };
    const uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = ENOSPC;
        if (written <= 0) abandon("cannot write", true);
        at += written;
        left -= std::size_t(written);
    }
    if (::fsync(fd) != 0) abandon("cannot write", true);
    if (::close(fd) != 0) abandon("cannot write", false);
    if (::rename(temporary.c_str(), target.c_str()) != 0) abandon("cannot replace", false);
}

}  // namespace

fs::path Manager::saveFile(const Bytes& bytes, const std::string& filename, bool overwriteFile) {
    fs::path path = canonicalTarget(resolve(filename));
    while (!overwriteFile && fs::exists(fs::symlink_status(path)))
        path = canonicalTarget(nextFreeCandidate(path));
    if (const auto why = whyNotARegularFile(path))
        throw std::runtime_error("cannot replace " + *why);
    writeAtomically(path, bytes);
    return path;
}

Manager::Bytes Manager::readFile(const std::string& filename) {
    const fs::path path = resolve(filename);
    if (const auto why = whyNotARegularFile(path)) throw std::runtime_error("cannot read " + *why);
    // Not blocking, and checked again once open, in case a named pipe took
    // the file's place in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail("cannot read", path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail("cannot read", path);
    if (!S_ISREG(info.st_mode))
        throw std::runtime_error("cannot read " + path.string() + ": not a regular file");
    Bytes bytes;
    bytes.reserve(std::size_t(info.st_size));
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("cannot read", path);
        if (got == 0) return bytes;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

std::optional<std::string> Manager::whyNotARegularFile(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    if (error) return path.string() + ": " + error.message();
    const char* kind = nullptr;
    switch (status.type()) {
        case fs::file_type::regular:
            return std::nullopt;
        case fs::file_type::directory:
            kind = "a folder";
            break;
        case fs::file_type::fifo:
            kind = "a named pipe";
            break;
        case fs::file_type::character:
        case fs::file_type::block:
            kind = "a device";
            break;
        case fs::file_type::socket:
            kind = "a socket";
            break;
        default:
            kind = "something else";
            break;
    }
    const bool link = fs::is_symlink(fs::symlink_status(path, error));
    return path.string() + (link ? ": a link to " : ": ") + kind + ", not a regular file";
}

std::string Manager::getFileDir(const std::string& filename) {
    const fs::path path = resolve(filename);
    // A path the system cannot resolve (a name past its length limit, a loop
    // of links) still names a folder: its lexical one.
    std::error_code unresolved;
    fs::path canonical = fs::weakly_canonical(path, unresolved);
    if (unresolved) canonical = path.lexically_normal();
    return canonical.parent_path().string();
}

std::string Manager::getFileName(const std::string& filename, bool withExtension) {
    const std::string name = lastComponent(filename);
    return withExtension ? name : splitName(name).stem;
}

std::optional<std::string> Manager::getFileExtension(const std::string& filename) {
    return splitName(lastComponent(filename)).extension;
}

bool Manager::isTemporaryName(const std::string& name) {
    return temporaryWriter(name).has_value();
}

void Manager::removeLeftoverTemporaries(const std::string& root) {
    std::error_code error;
    fs::recursive_directory_iterator it(resolve(root),
                                        fs::directory_options::skip_permission_denied, error);
    for (fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::optional<long long> writer = temporaryWriter(name);
        std::error_code unreadable;
        if (!writer || processRuns(*writer) || !it->is_regular_file(unreadable) ||
            it->is_symlink(unreadable))
            continue;
        std::error_code removal;
        if (fs::remove(it->path(), removal))
            Trace::out("removed the leftover of a save cut short: " + it->path().string());
        else if (removal)
            Trace::out("can't remove " + it->path().string() + ": " + removal.message());
    }
}
