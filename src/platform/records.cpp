#include "records.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "clock.h"
#include "device.h"
#include "graphics.h"
#include "message.h"
#include "signals.h"

namespace platform {

namespace {

// Another copy of the game holds the log for a write and a sync, which take
// milliseconds; without a face, a lock held for this long is not one of
// ours. With one, the user sees the game wait and can end it.
const int LockWaitMs = 5000;
// How often a face's wait looks whether the lock is free.
const unsigned LockLookMs = 20;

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

// Takes the log's lock if it is free: false while another program holds
// it. Where the file system has no locks the append goes on without one.
bool try_lock(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return errno != EWOULDBLOCK;
        }
    }
}

// Without a face: waits a while for another copy's append.
int lock_log(int fd) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWaitMs);
    while (!try_lock(fd)) {
        if (std::chrono::steady_clock::now() >= give_up) {
            return HeldLocked;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

bool face_open() {
    const Device& dev = device();
    return dev.host != nullptr && dev.graphics_open;
}

// Fails before any byte is written where the bytes would not fit: past the
// file-size limit, or (with the room reserved beyond the end, the length
// kept) on a full disk. Where reserving is not supported the write finds
// out. *reserved says whether room was reserved.
int make_room(int fd, off_t size, size_t length, bool* reserved) {
    *reserved = false;
#ifdef __linux__
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<unsigned long long>(size) + length > static_cast<unsigned long long>(limit.rlim_cur)) {
        return EFBIG;
    }
    for (;;) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, size, static_cast<off_t>(length)) == 0) {
            *reserved = true;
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

// Gives back the room reserved from `from` for `length` bytes that were not
// all written: the blocks past the end as it is now, so that bytes someone
// else appended meanwhile (a writer that ignores the lock) stay. Some file
// systems free them for a hole punched there, others (ext4) only for a
// truncate to the size, which is done only while the size is the one seen.
void give_back_room(int fd, off_t from, size_t length) {
#ifdef __linux__
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        return;
    }
    // Room is reserved in whole blocks.
    const off_t block = st.st_blksize > 0 ? st.st_blksize : 4096;
    const off_t first = std::max(from, st.st_size);
    const off_t last = (from + static_cast<off_t>(length) + block - 1) / block * block;
    if (first >= last) {
        return;
    }
    while (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, first, last - first) != 0 && errno == EINTR) {
    }
    const off_t size = st.st_size;
    if (::fstat(fd, &st) != 0 || st.st_size != size) {
        return;
    }
    while (::ftruncate(fd, size) != 0 && errno == EINTR) {
    }
#else
    (void)fd;
    (void)from;
    (void)length;
#endif
}

// Where the bytes of one append went: `count` of them, from `start` to
// `end`, which lie side by side when end - start is count.
struct Written {
    off_t start;
    off_t end;
    size_t count;
};

// Writes everything, normally in one write; a write that stops short is
// continued only to learn why it stopped. Returns 0 or the reason.
int write_all(int fd, const std::string& bytes, Written* written) {
    written->start = written->end = -1;
    written->count = 0;
    while (written->count < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written->count, bytes.size() - written->count);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        written->end = ::lseek(fd, 0, SEEK_CUR);
        if (written->count == 0) {
            written->start = written->end - n;
        }
        written->count += static_cast<size_t>(n);
    }
    return 0;
}

// Removes exactly what this append wrote, and only while it is the end of
// the file: bytes of anyone else, after it or among it, are never cut.
void cut_back(int fd, const Written& written) {
    struct stat st;
    if (written.count == 0 || written.start < 0 || written.end - written.start != static_cast<off_t>(written.count) ||
        ::fstat(fd, &st) != 0 || st.st_size != written.end) {
        return;
    }
    while (::ftruncate(fd, written.start) != 0 && errno == EINTR) {
    }
}

// A regular file under the lock: room first, then the bytes and the sync,
// or the bytes taken back and the room given back.
int append_locked(int fd, const std::string& bytes) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        return errno;
    }
    bool reserved = false;
    int reason = make_room(fd, st.st_size, bytes.size(), &reserved);
    if (reason != 0) {
        return reason;
    }
    Written written;
    reason = write_all(fd, bytes, &written);
#ifndef __EMSCRIPTEN__
    // In the browser the log is the page's copy in memory: the face's
    // persist_files puts it in the page's storage, merged with other tabs'.
    if (reason == 0 && ::fsync(fd) != 0) {
        reason = errno;
    }
#endif
    if (reason != 0) {
        cut_back(fd, written);
        if (reserved) {
            give_back_room(fd, st.st_size, bytes.size());
        }
    }
    return reason;
}

void set_waiting(int fd, const char* path, const std::string& bytes) {
    Device& dev = device();
    dev.waiting.fd = fd;
    dev.waiting.path = path;
    dev.waiting.bytes = bytes;
    dev.host->notes_changed();
}

// Closing lets the lock go, after the sync.
void stop_waiting() {
    Device& dev = device();
    ::close(dev.waiting.fd);
    dev.waiting = WaitingAppend();
    if (dev.host != nullptr) {
        dev.host->notes_changed();
    }
}

// Appends, or with a face open leaves the bytes waiting for a lock another
// program holds (*waits).
int append_to(const char* path, const std::string& bytes, bool* waits) {
    *waits = false;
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
        if (face_open() && !try_lock(fd)) {
            set_waiting(fd, path, bytes);
            *waits = true;
            return 0;
        }
        reason = lock_log(fd);
        if (reason == 0) {
            reason = append_locked(fd, bytes);
        }
    } else if (S_ISFIFO(st.st_mode)) {
        // Bytes in a pipe nobody reads vanish with it.
        reason = IsAPipe;
    } else {
        Written written;
        reason = write_all(fd, bytes, &written);
    }
    ::close(fd);
    return reason;
}

AppendResult appended(int reason, std::string* error) {
    if (reason != 0) {
        *error = reason_text(reason);
        return AppendFailed;
    }
    Host* host = device().host;
    return host == nullptr || host->persist_files(error) ? Appended : AppendFailed;
}

// Looks at the lock through the face's waits until it is free and the
// bytes that wait are appended, or until the face's clock shows `until`
// (-1: no end). A signal that would end the program meanwhile ends it as
// the face's would.
AppendResult wait_for_lock(long long until, std::string* error) {
    Device& dev = device();
    int reason = 0;
    {
        // Ending once the lock is ours could leave part of the bytes in the log.
        EndingSignalsHeld held;
        for (;;) {
            if (try_lock(dev.waiting.fd)) {
                reason = append_locked(dev.waiting.fd, dev.waiting.bytes);
                break;
            }
            if (held.arrived() != 0) {
                ::closegraph();
                end_if_append_waits(false);
            }
            const long long now = dev.host->clock_hundredths();
            if (until >= 0 && now >= until) {
                return AppendWaiting;
            }
            const long long left_ms = until >= 0 ? (until - now) * 10 : LockLookMs;
            dev.host->pause(static_cast<unsigned>(std::min<long long>(LockLookMs, left_ms)));
        }
        stop_waiting();
    }
    return appended(reason, error);
}

}  // namespace

AppendResult start_append(const char* path, const std::string& bytes, std::string* error) {
    // Records that already wait go first.
    const AppendResult before = finish_append(error);
    if (before != Appended) {
        return before;
    }
    int reason;
    bool waits;
    {
        // Ending now could leave part of the bytes in the log.
        EndingSignalsHeld held;
        reason = append_to(path, bytes, &waits);
    }
    return waits ? AppendWaiting : appended(reason, error);
}

AppendResult delay_appending(unsigned milliseconds, std::string* error) {
    Device& dev = device();
    if (dev.waiting.fd < 0) {
        delay(milliseconds);
        return Appended;
    }
    const long long until = dev.host->clock_hundredths() + (milliseconds + 9) / 10;
    const AppendResult result = wait_for_lock(until, error);
    if (result == Appended) {
        const long long left = until - dev.host->clock_hundredths();
        if (left > 0) {
            delay(static_cast<unsigned>(left * 10));
        }
    }
    return result;
}

AppendResult finish_append(std::string* error) {
    if (device().waiting.fd < 0) {
        return Appended;
    }
    return wait_for_lock(-1, error);
}

bool append_record(const char* path, const std::string& bytes, std::string* error) {
    AppendResult result = start_append(path, bytes, error);
    if (result == AppendWaiting) {
        result = finish_append(error);
    }
    return result == Appended;
}

bool append_waits() { return device().waiting.fd >= 0; }

void end_if_append_waits(bool by_user) {
    const WaitingAppend& waiting = device().waiting;
    if (waiting.fd < 0) {
        return;
    }
    const std::string message =
        full_path(waiting.path.c_str()) + ": " + reason_text(HeldLocked) + "; the game's records could not be written";
    std::fprintf(stderr, "%s\n", message.c_str());
    if (by_user) {
        show_message_box("Brixel AI", message.c_str());
    }
    std::exit(1);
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
