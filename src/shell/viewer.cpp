#include "shell/viewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/graphics.h"

std::string InstalledDataDir(const std::string& exePath) {
    const std::string dataDir = BRIXEL_DATA_DIR_RELATIVE;
    if (!dataDir.empty() && dataDir[0] == '/') {
        return dataDir;
    }
    const size_t slash = exePath.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    const std::string exeDir = exePath.substr(0, slash);
    const std::string binDir = std::string("/") + BRIXEL_BIN_DIR_RELATIVE;
    if (exeDir.size() < binDir.size() || exeDir.compare(exeDir.size() - binDir.size(), binDir.size(), binDir) != 0) {
        return std::string();
    }
    return exeDir.substr(0, exeDir.size() - binDir.size()) + "/" + dataDir;
}

static std::string RunningBinary() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) {
        return std::string();
    }
    path[n] = 0;
    return path;
}

// What keeps a page from being read: an errno value or NotRegular.
enum { NotRegular = -1 };

static std::string Reason(int err) { return err == NotRegular ? "not a regular file" : std::strerror(err); }

// Opens a page without waiting: a pipe with no writer would block the open
// for good and a device can stream without end, so only a regular file is
// read. On failure *err says why.
static FILE* OpenRegularFile(const std::string& path, int* err) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return nullptr;
    }
    struct stat st;
    FILE* txtfile = nullptr;
    if (fstat(fd, &st) != 0) {
        *err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        *err = NotRegular;
    } else if ((txtfile = fdopen(fd, "r")) == nullptr) {
        *err = errno;
    }
    if (txtfile == nullptr) {
        close(fd);
    }
    return txtfile;
}

// Opens the page from the current folder or, when it is not there at all,
// from the installed data folder. A page that is there but cannot be read
// says why rather than showing the installed copy.
static FILE* OpenPage(const char* Filename, int* err) {
    FILE* txtfile = OpenRegularFile(Filename, err);
    if (txtfile != nullptr || *err != ENOENT || Filename[0] == '/') {
        return txtfile;
    }
    const std::string dir = InstalledDataDir(RunningBinary());
    if (dir.empty()) {
        return nullptr;
    }
    int installed_err = 0;
    txtfile = OpenRegularFile(dir + "/" + Filename, &installed_err);
    if (txtfile == nullptr && installed_err != ENOENT) {
        *err = installed_err;
    }
    return txtfile;
}

// Removes the line end of a line fgets just read. A file from another system
// ends its lines in CR LF; the CR goes too, also when the buffer filled up
// right after it and the LF is still waiting in the file.
static void RemoveLineEnd(char* line, FILE* txtfile) {
    char* end = std::strchr(line, '\n');
    if (end != nullptr) {
        *end = end[1];
    }
    const size_t len = std::strlen(line);
    if (len == 0 || line[len - 1] != '\r') {
        return;
    }
    if (end == nullptr) {
        const int next = std::getc(txtfile);
        if (next != '\n') {
            if (next != EOF) {
                std::ungetc(next, txtfile);
            }
            return;
        }
    }
    line[len - 1] = 0;
}

static void DrawProblem(int Y, const char* what, const char* Filename, const std::string& reason) {
    char message[160];
    std::snprintf(message, sizeof(message), "Cannot %s %s: %s", what, Filename, reason.c_str());
    outtextxy(100, Y, message);
}

void DisplayFile(const char* Filename) {
    clearviewport();
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);

    char line[100];
    std::memset(line, 0, sizeof(line));
    int Y = 0;

    int err = 0;
    FILE* txtfile = OpenPage(Filename, &err);
    if (txtfile == nullptr) {
        DrawProblem(Y, "open", Filename, Reason(err));
        return;
    }
    // Rows that would start below the screen cannot be seen: reading stops
    // there, so a huge page costs no more than a full screen.
    while (Y <= getmaxy() && std::fgets(line, sizeof(line), txtfile) != nullptr) {
        RemoveLineEnd(line, txtfile);
        outtextxy(100, Y, line);
        Y += 15;
    }
    if (std::ferror(txtfile)) {
        DrawProblem(Y, "read", Filename, Reason(errno));
    }
    std::fclose(txtfile);
}
