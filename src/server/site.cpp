/*
 * Turns the target of an HTTP request into an open file beneath one folder. open_site gives the
 * folder's descriptor, and find_site_file takes it for each request: it cuts off the query, undoes
 * the percent escapes, splits the path into names and opens them one after another, each relative
 * to the folder before. The folder's own descriptor stays open throughout, the ones in between are
 * closed on the way, and only status 200 leaves an open one to the caller.
 */
#include "server/site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Undoes each %XX once: "%41" gives 4 * 16 + 1 = 65, an 'A', while "%2541" becomes "%41" and stays
// that. False for an escape cut short or with other than hex digits.
bool percent_decoded(const std::string& path, std::string* decoded) {
    for (size_t i = 0; i < path.size(); i++) {
        char c = path[i];
        if (c == '%') {
            const int hi = i + 2 < path.size() ? hex_digit(path[i + 1]) : -1;
            const int lo = i + 2 < path.size() ? hex_digit(path[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                return false;
            }
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Tested after decoding, so %00 and %5C are refused like the plain characters. A zero byte
        // would end the name early in c_str().
        if (c == 0 || c == '\\') {
            return false;
        }
        *decoded += c;
    }
    return true;
}

// Opens name in folder, never through a link; -1 when there is none.
int open_beneath(int folder, const std::string& name, bool want_folder) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would block the thread until one came.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (want_folder ? O_DIRECTORY : 0);
    int fd;
    do {
        fd = openat(folder, name.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

bool open_site(const std::string& folder, int* folder_fd, std::string* why) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *why = folder + ": " + std::strerror(errno);
        return false;
    }
    *folder_fd = fd;
    return true;
}

int find_site_file(int folder_fd, const std::string& target, SiteFile* file) {
    std::string path = target.substr(0, target.find_first_of("?#"));
    std::string decoded;
    if (path.empty() || path[0] != '/' || !percent_decoded(path, &decoded)) {
        return 400;
    }
    std::vector<std::string> names;
    size_t from = 1;
    // Splitting comes after decoding, so an escaped slash or ".." counts like a plain one. i runs
    // one past the end to finish the last name: "/a//b.css" gives "a" and "b.css".
    for (size_t i = 1; i <= decoded.size(); i++) {
        if (i == decoded.size() || decoded[i] == '/') {
            const std::string name = decoded.substr(from, i - from);
            from = i + 1;
            if (name.empty() || name == ".") {
                continue;
            }
            if (name == "..") {
                return 400;
            }
            if (name[0] == '.') {
                return 404;
            }
            names.push_back(name);
        }
    }
    // A trailing slash asks for a folder, so "/a.html/" is 404 when a.html is a file.
    const bool folder_asked = decoded.back() == '/' || names.empty();
    // The loop closes each descriptor it leaves; the copy keeps folder_fd out of that.
    int fd = dup(folder_fd);
    if (fd < 0) {
        return 404;
    }
    for (size_t i = 0; i < names.size(); i++) {
        const bool last = i + 1 == names.size();
        const int next = open_beneath(fd, names[i], !last || folder_asked);
        close(fd);
        if (next < 0) {
            return 404;
        }
        fd = next;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        const int index = open_beneath(fd, "index.html", false);
        close(fd);
        if (index < 0) {
            return 404;
        }
        fd = index;
        // The type below is taken from the last name, which is now the index page's.
        names.push_back("index.html");
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 404;
    }
    file->fd = fd;
    file->size = st.st_size;
    file->type = content_type(names.back());
    return 200;
}

std::string content_type(const std::string& name) {
    static const struct {
        const char* extension;
        const char* type;
    } Types[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".wasm", "application/wasm"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".replay", "text/plain; charset=utf-8"},
    };
    for (const auto& t : Types) {
        const size_t n = std::strlen(t.extension);
        // The name must be longer than the extension, and case counts: "A.HTML" gets the fallback
        // type.
        if (name.size() > n && name.compare(name.size() - n, n, t.extension) == 0) {
            return t.type;
        }
    }
    return "application/octet-stream";
}
