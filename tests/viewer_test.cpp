// The text page viewer, from small page files written to a scratch folder,
// and the two pages the game ships.
#include "shell/viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "support.h"

namespace {

class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.ready());
        int d = DETECT, m = 0;
        initgraph(&d, &m, "");
    }
    void TearDown() override { closegraph(); }

    void write(const char* name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary);
        out << bytes;
    }

    std::vector<int> screen() const {
        std::vector<int> px;
        px.reserve(640 * 480);
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                px.push_back(twin.pixel(x, y));
        return px;
    }

    // What a page of these rows must look like: white text from (100, 0),
    // 15 pixels a row, on an otherwise black screen.
    std::vector<int> page_of(const std::vector<std::string>& rows) {
        clearviewport();
        setcolor(15);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
        for (size_t i = 0; i < rows.size(); i++)
            outtextxy(100, 15 * static_cast<int>(i), rows[i].c_str());
        return screen();
    }

    // Shows the file over a screen left dirty in another colour and size.
    std::vector<int> shown(const char* name) {
        setcolor(4);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
        outtextxy(0, 200, "left over");
        DisplayFile(name);
        return screen();
    }

    platform::HeadlessTwin twin;
    support::ScratchFolder scratch;
};

int differing(const std::vector<int>& a, const std::vector<int>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        n += a[i] != b[i];
    return n;
}

// 120 characters in which every position shows a telling letter.
std::string Long120() {
    std::string s;
    for (int i = 0; i < 120; i++)
        s += static_cast<char>('A' + i % 26);
    return s;
}

struct PageCase {
    const char* what;
    std::string file;
    std::vector<std::string> rows;
};

TEST_F(Viewer, DrawsEachLineOnItsOwnRow) {
    const std::string L = Long120();
    const std::string x98(98, 'x');
    const std::string y99(99, 'y');
    const PageCase cases[] = {
        {"rows 15 apart from the top", "one\ntwo\nthree\n", {"one", "two", "three"}},
        {"blank line", "above\n\nbelow\n", {"above", "", "below"}},
        {"last line without a line end", "first\nlast", {"first", "last"}},
        {"120 characters split 99 + 21", L + "\nafter\n", {L.substr(0, 99), L.substr(99), "after"}},
        {"99 characters fill the buffer, the line end reads as a row", y99 + "\nnext\n", {y99, "", "next"}},
        {"CR LF", "one\r\ntwo\r\n\r\nfour\r\n", {"one", "two", "", "four"}},
        {"CR LF split by the buffer's end", x98 + "\r\nnext\r\n", {x98, "next"}},
        {"a lone CR is a character", "a\rb\r", {"a\rb\r"}},
        {"control bytes and bytes beyond ASCII", "\x01\x1b\x7f\x80\xe9\xff\tz\n", {"\x01\x1b\x7f\x80\xe9\xff\tz"}},
        {"empty file", "", {}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        write("page.txt", c.file);
        const std::vector<int> got = shown("page.txt");
        EXPECT_EQ(differing(got, page_of(c.rows)), 0);
        EXPECT_EQ(getcolor(), 15);
    }
}

// Whatever the page is, the viewer returns at once: a pipe without a
// writer, a device without end or a link loop only say why on the first row.
TEST_F(Viewer, PageThatCannotBeReadSaysWhyWithoutWaiting) {
    ASSERT_EQ(mkdir("folder.txt", 0755), 0);
    ASSERT_EQ(mkfifo("fifo.txt", 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", "zero.txt"), 0);
    ASSERT_EQ(symlink("loop.txt", "loop.txt"), 0);
    const struct {
        const char* name;
        const char* row;
    } cases[] = {
        {"nowhere.txt", "Cannot open nowhere.txt: No such file or directory"},
        {"folder.txt", "Cannot open folder.txt: not a regular file"},
        {"fifo.txt", "Cannot open fifo.txt: not a regular file"},
        {"zero.txt", "Cannot open zero.txt: not a regular file"},
        {"loop.txt", "Cannot open loop.txt: Too many levels of symbolic links"},
    };
    alarm(20);  // a viewer that blocks fails here instead of hanging
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(differing(shown(c.name), page_of({c.row})), 0);
    }
    alarm(0);
}

// Bytes this process has read so far, from the kernel's own count.
long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}

// Only 32 rows fit on the screen: a 10 MB page shows them and reads little
// more, in short lines or in one endless line.
TEST_F(Viewer, HugePageIsReadOnlyAsFarAsTheScreenShows) {
    std::string lines;
    std::vector<std::string> rows;
    for (int i = 0; lines.size() < 10000000; i++) {
        const std::string row = "row " + std::to_string(i);
        lines += row + "\n";
        if (rows.size() < 32)
            rows.push_back(row);
    }
    const std::string endless(10000000, 'z');
    const struct {
        const char* what;
        const std::string& file;
        std::vector<std::string> rows;
    } cases[] = {
        {"short lines", lines, rows},
        {"one endless line", endless, std::vector<std::string>(32, std::string(99, 'z'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("huge.txt", c.file);
        const long long before = BytesRead();
        const std::vector<int> got = shown("huge.txt");
        const long long read = BytesRead() - before;
        EXPECT_EQ(differing(got, page_of(c.rows)), 0);
        EXPECT_LT(read, 64 * 1024);
    }
}

// The build's own folders: bin in a plain build, games in the Debian package.
TEST(InstalledDataDir, FollowsTheBinaryIntoItsPrefix) {
    const std::string bin = BRIXEL_BIN_DIR_RELATIVE;
    const std::string data = BRIXEL_DATA_DIR_RELATIVE;
    const struct {
        std::string exe;
        std::string dir;
    } cases[] = {
        {"/usr/" + bin + "/brixel-ai", "/usr/" + data},
        {"/tmp/stage/opt/" + bin + "/brixel-ai", "/tmp/stage/opt/" + data},
        {"/" + bin + "/brixel-ai", "/" + data},
        {"/work/build/brixel-ai", ""},
        {"/usr/sbin/brixel-ai", ""},
        {"/usr/" + bin + "/more/brixel-ai", ""},
        {"/usr/x" + bin + "/brixel-ai", ""},
        {"brixel-ai", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstalledDataDir(c.exe), c.dir) << c.exe;
}

// The pages must show whole on the 640 x 480 screen: 32 rows of 67
// characters from x = 100, in plain ASCII.
TEST(ShippedPages, FitTheScreen) {
    for (const char* name : {"keys.txt", "about.txt"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(BRIXEL_SOURCE_DIR) + "/data/" + name, std::ios::binary);
        ASSERT_TRUE(in.good());
        std::stringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        int lines = 0;
        size_t from = 0;
        while (from < text.size()) {
            size_t end = text.find('\n', from);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(from, end - from);
            lines++;
            EXPECT_LE(line.size(), 67u) << "line " << lines;
            for (char ch : line)
                EXPECT_TRUE(ch >= 32 && ch < 127) << "line " << lines;
            from = end + 1;
        }
        EXPECT_LE(lines, 32);
    }
}

}  // namespace
