#include "records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "device.h"

namespace platform {

namespace {

// Writes everything, normally in one write; a write that stops short is
// continued only to learn why it stopped. Returns 0 or the reason.
int write_all(int fd, const std::string& bytes) {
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
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Only a regular file can be cut back or synced; a device or a pipe takes
// the bytes as they come.
int finish_append(int fd, const std::string& bytes, bool regular, off_t old_size) {
    int reason = write_all(fd, bytes);
#ifndef __EMSCRIPTEN__
    // In the browser fsync would copy the whole folder to the page's storage
    // over records another tab saved; the face's persist_files saves it.
    if (reason == 0 && regular && ::fsync(fd) != 0) {
        reason = errno;
    }
#endif
    if (reason != 0 && regular) {
        while (::ftruncate(fd, old_size) != 0 && errno == EINTR) {
        }
    }
    return reason;
}

}  // namespace

bool append_record(const char* path, const std::string& bytes, std::string* error) {
    // The same opening as fopen's "a+", which never waits on a pipe.
    const int fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Past a file-size limit the write then fails with EFBIG instead of the
    // signal killing the program halfway through the record.
    struct sigaction ignore, saved;
    std::memset(&ignore, 0, sizeof(ignore));
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &saved);
    int reason = finish_append(fd, bytes, S_ISREG(st.st_mode), st.st_size);
    sigaction(SIGXFSZ, &saved, nullptr);
    ::close(fd);
    if (reason != 0) {
        *error = std::strerror(reason);
        return false;
    }
    Host* host = device().host;
    return host == nullptr || host->persist_files(error);
}

}  // namespace platform
