// What the tests share: a scratch current folder, whole files, pixel counts
// on the headless twin's screen and when parts of it changed.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/headless/twin.h"

namespace support {

// Pixels of colour c in the w x h box at (x, y).
inline int Count(const platform::HeadlessTwin& twin, int c, int x, int y, int w, int h) {
    int n = 0;
    for (int yy = y; yy < y + h; yy++)
        for (int xx = x; xx < x + w; xx++)
            n += twin.pixel(xx, yy) == c;
    return n;
}

// Simulated milliseconds of the passes (twin.keep_passes) whose changes
// reach into the w x h box at (x, y); a pass notes what the passes before it
// drew, so each time is that of the pass that drew.
inline std::vector<long long> ChangeTimes(const platform::HeadlessTwin& twin, int x, int y, int w, int h) {
    std::vector<long long> times;
    for (const platform::HeadlessTwin::Pass& pass : twin.passes()) {
        for (const platform::Area& a : pass.changes) {
            if (a.x1 >= x && a.x0 < x + w && a.y1 >= y && a.y0 < y + h) {
                times.push_back(pass.us / 1000);
                break;
            }
        }
    }
    return times;
}

// The text of count 8 x 8 characters drawn from (x, y) on, read back by
// their glyphs whatever their colour: '?' where a cell holds no character.
inline std::string ScreenText(const platform::HeadlessTwin& twin, int x, int y, int count) {
    std::string text;
    for (int i = 0; i < count; i++) {
        unsigned char rows[8];
        for (int r = 0; r < 8; r++) {
            rows[r] = 0;
            for (int c = 0; c < 8; c++)
                if (twin.pixel(x + 8 * i + c, y + r) != 0)
                    rows[r] |= static_cast<unsigned char>(0x80 >> c);
        }
        char found = '?';
        for (int ch = 32; ch < 127 && found == '?'; ch++) {
            bool same = true;
            for (int r = 0; r < 8 && same; r++)
                same = platform::Font8x8[ch][r] == rows[r];
            if (same)
                found = static_cast<char>(ch);
        }
        text += found;
    }
    return text;
}

inline bool ScreenBlack(const platform::HeadlessTwin& twin) { return Count(twin, 0, 0, 0, 640, 480) == 640 * 480; }

inline std::string ReadFile(const std::string& name) {
    std::ifstream in(name.c_str(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// name in the current folder, as a full path.
inline std::string FullPath(const std::string& name) {
    char* cwd = getcwd(nullptr, 0);
    const std::string full = cwd != nullptr ? std::string(cwd) + "/" + name : name;
    std::free(cwd);
    return full;
}

// A fresh empty folder is the current one for the object's lifetime; what
// the test left in it is removed with it.
class ScratchFolder {
public:
    ScratchFolder() : ok(false) {
        char* cwd = getcwd(nullptr, 0);
        if (cwd != nullptr) {
            home = cwd;
            std::free(cwd);
        }
        char pattern[] = "/tmp/brixel-test-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            folder = pattern;
            ok = chdir(folder.c_str()) == 0;
        }
    }
    ~ScratchFolder() {
        if (folder.empty()) {
            return;
        }
        if (!home.empty() && chdir(home.c_str()) != 0) {
            return;
        }
        DIR* dir = opendir(folder.c_str());
        if (dir != nullptr) {
            for (dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    const std::string path = folder + "/" + name;
                    if (std::remove(path.c_str()) != 0) {
                        rmdir(path.c_str());
                    }
                }
            }
            closedir(dir);
        }
        rmdir(folder.c_str());
    }
    bool ready() const { return ok; }
    const std::string& path() const { return folder; }

private:
    ScratchFolder(const ScratchFolder&);
    ScratchFolder& operator=(const ScratchFolder&);

    std::string home;
    std::string folder;
    bool ok;
};

}  // namespace support
