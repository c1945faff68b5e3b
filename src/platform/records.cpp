#include "records.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "device.h"
#include "signals.h"

namespace platform {

namespace {

// Another copy of the game holds the log for a write and a sync, which take
// milliseconds; a lock held for this long is not one of ours.
const int LockWaitMs = 5000;

// Reasons of our own, beside the system's error numbers.
const int IsAPipe = -1;
const int HeldLocked = -2;

std::string reason_text(int reason) {
    switch (reason) {
        case IsAPipe:
            return "Is a pipe";
        case HeldLocked:
            return "Locked by another program";
        default:
            return std::strerror(reason);
    }
}

// Takes the log's lock, waiting a while for another copy's append. Where the
// file system has no locks the append goes on without one.
int lock_log(int fd) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWaitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return 0;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            return HeldLocked;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Fails before any byte is written where the bytes would not fit: past the
// file-size limit, or (with the room reserved beyond the end, the length
// kept) on a full disk. Where reserving is not supported the write finds out.
int make_room(int fd, off_t size, size_t length) {
#ifdef __linux__
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<unsigned long long>(size) + length > static_cast<unsigned long long>(limit.rlim_cur)) {
        return EFBIG;
    }
    for (;;) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, size, static_cast<off_t>(length)) == 0) {
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? errno : 0;
    }
#else
    (void)fd;
    (void)size;
    (void)length;
    return 0;
#endif
}

// Writes everything, normally in one write; a write that stops short is
// continued only to learn why it stopped. Returns 0 or the reason; *start
// is where the bytes written began (-1 when none were).
int write_all(int fd, const std::string& bytes, off_t* start) {
    *start = -1;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        if (done == 0) {
            *start = ::lseek(fd, 0, SEEK_CUR) - n;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Removes what this append wrote, unless something else already follows it.
void cut_back(int fd, off_t start, size_t length) {
    struct stat st;
    if (start < 0 || ::fstat(fd, &st) != 0 || st.st_size > start + static_cast<off_t>(length)) {
        return;
    }
    while (::ftruncate(fd, start) != 0 && errno == EINTR) {
    }
}

// A regular file: under the lock, room first, then the bytes and the sync,
// or the bytes taken back.
int append_to_file(int fd, const std::string& bytes) {
    int reason = lock_log(fd);
    if (reason != 0) {
        return reason;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        return errno;
    }
    reason = make_room(fd, st.st_size, bytes.size());
    if (reason != 0) {
        return reason;
    }
    off_t start = -1;
    reason = write_all(fd, bytes, &start);
#ifndef __EMSCRIPTEN__
    // In the browser the log is the page's copy in memory: the face's
    // persist_files puts it in the page's storage, merged with other tabs'.
    if (reason == 0 && ::fsync(fd) != 0) {
        reason = errno;
    }
#endif
    if (reason != 0) {
        cut_back(fd, start, bytes.size());
    }
    return reason;
}

int append_to(const char* path, const std::string& bytes) {
    // As fopen's "a+", but a device or a pipe never makes it wait.
    const int fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        return errno;
    }
    struct stat st;
    int reason = 0;
    if (::fstat(fd, &st) != 0) {
        reason = errno;
    } else if (S_ISREG(st.st_mode)) {
        reason = append_to_file(fd, bytes);
    } else if (S_ISFIFO(st.st_mode)) {
        // Bytes in a pipe nobody reads vanish with it.
        reason = IsAPipe;
    } else {
        off_t start;
        reason = write_all(fd, bytes, &start);
    }
    // Closing lets the lock go, after the sync.
    ::close(fd);
    return reason;
}

}  // namespace

bool append_record(const char* path, const std::string& bytes, std::string* error) {
    int reason;
    {
        // Ending now could leave part of the bytes in the log.
        EndingSignalsHeld held;
        reason = append_to(path, bytes);
    }
    if (reason != 0) {
        *error = reason_text(reason);
        return false;
    }
    Host* host = device().host;
    return host == nullptr || host->persist_files(error);
}

std::string full_path(const char* path) {
    if (path[0] == '/') {
        return path;
    }
    char* folder = ::getcwd(nullptr, 0);
    if (folder == nullptr) {
        return path;
    }
    std::string full = folder;
    std::free(folder);
    if (full.empty() || full[full.size() - 1] != '/') {
        full += '/';
    }
    return full + path;
}

}  // namespace platform
