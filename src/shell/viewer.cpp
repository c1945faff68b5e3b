#include "shell/viewer.h"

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

// Opens the page from the current folder, else from the installed data
// folder. On failure *err says why; a missing file in the current folder
// gives way to the data folder's reason.
static FILE* OpenPage(const char* Filename, int* err) {
    FILE* txtfile = std::fopen(Filename, "r");
    if (txtfile != nullptr) {
        return txtfile;
    }
    *err = errno;
    if (Filename[0] == '/') {
        return nullptr;
    }
    const std::string dir = InstalledDataDir(RunningBinary());
    if (dir.empty()) {
        return nullptr;
    }
    txtfile = std::fopen((dir + "/" + Filename).c_str(), "r");
    if (txtfile == nullptr && *err == ENOENT) {
        *err = errno;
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

static void DrawProblem(int Y, const char* what, const char* Filename, int err) {
    char message[160];
    std::snprintf(message, sizeof(message), "Cannot %s %s: %s", what, Filename, std::strerror(err));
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
        DrawProblem(Y, "open", Filename, err);
        return;
    }
    while (std::fgets(line, sizeof(line), txtfile) != nullptr) {
        RemoveLineEnd(line, txtfile);
        outtextxy(100, Y, line);
        Y += 15;
    }
    if (std::ferror(txtfile)) {
        DrawProblem(Y, "read", Filename, errno);
    }
    std::fclose(txtfile);
}
