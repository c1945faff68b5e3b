// The site folder at "/": its files with their types, and nothing outside
// it, however the path is written or linked.
#include "server/site.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "../support.h"
#include "server/options.h"

namespace {

// The stream is closed when the function returns, so the whole text is in the file before a test
// reads it. Binary mode keeps the bytes as given.
void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path.c_str(), std::ios::binary);
    out << text;
}

TEST(Site, ServesItsFilesAndNothingOutsideIt) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    // The site is a subfolder of the scratch folder, so outside.txt is a real file one level up. A
    // path that escaped would find something to serve.
    const std::string site = scratch.path() + "/site";
    ASSERT_EQ(mkdir(site.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((site + "/icons").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((site + "/.git").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((site + "/empty").c_str(), 0755), 0);
    Write(site + "/index.html", "<html>");
    Write(site + "/sw.js", "js");
    Write(site + "/manifest.webmanifest", "{}");
    Write(site + "/icons/icon-192.png", "png");
    Write(site + "/.git/config", "secret");
    Write(scratch.path() + "/outside.txt", "outside");
    // Links that are absolute, that climb out, that lead to the root folder, and one that stays
    // inside. The table expects 404 for them all, so a link is refused whatever it points to.
    ASSERT_EQ(symlink("/etc/passwd", (site + "/passwd").c_str()), 0);
    ASSERT_EQ(symlink("../outside.txt", (site + "/up.txt").c_str()), 0);
    ASSERT_EQ(symlink("/", (site + "/root").c_str()), 0);
    ASSERT_EQ(symlink("index.html", (site + "/inside.html").c_str()), 0);
    // Opening a pipe for reading normally waits for a writer, so a lookup that did so would hang
    // the test here.
    ASSERT_EQ(mkfifo((site + "/fifo").c_str(), 0644), 0);

    int folder = -1;
    std::string why;
    ASSERT_TRUE(open_site(site, &folder, &why)) << why;
    // A plain file is no site folder. The refused call gets the same variable, and the lookups
    // below still use the folder opened before, so a refusal must leave it alone.
    EXPECT_FALSE(open_site(site + "/index.html", &folder, &why));

    // 400 is for a target that is malformed or tries to climb, 404 for a proper one with nothing
    // to serve. Escapes are decoded before that is judged: %2e%2e is \"..\", %2f is a slash and
    // %5c a backslash. A query or fragment is cut off first.
    struct Case {
        const char* target;
        int status;
        const char* body;
        const char* type;
    } cases[] = {
        {"/", 200, "<html>", "text/html; charset=utf-8"},
        {"/index.html?v=3#top", 200, "<html>", "text/html; charset=utf-8"},
        {"/sw.js", 200, "js", "text/javascript; charset=utf-8"},
        {"/manifest.webmanifest", 200, "{}", "application/manifest+json"},
        {"/icons/icon-192.png", 200, "png", "image/png"},
        {"//icons/./icon-192.png", 200, "png", "image/png"},
        {"/icons/%69con-192.png", 200, "png", "image/png"},
        {"/missing.html", 404, "", ""},
        {"/empty/", 404, "", ""},
        {"/icons/icon-192.png/", 404, "", ""},
        {"/../outside.txt", 400, "", ""},
        {"/icons/../../outside.txt", 400, "", ""},
        {"/%2e%2e/outside.txt", 400, "", ""},
        {"/..%2foutside.txt", 400, "", ""},
        {"/icons%5c..%5c..%5coutside.txt", 400, "", ""},
        {"/index.html%00.png", 400, "", ""},
        {"/%zz", 400, "", ""},
        {"outside.txt", 400, "", ""},
        {"/passwd", 404, "", ""},
        {"/up.txt", 404, "", ""},
        {"/root/etc/passwd", 404, "", ""},
        {"/inside.html", 404, "", ""},
        {"/.git/config", 404, "", ""},
        {"/fifo", 404, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        SiteFile file;
        const int status = find_site_file(folder, c.target, &file);
        EXPECT_EQ(status, c.status);
        // A descriptor comes with status 200 and belongs to the caller, who must close it.
        if (status == 200) {
            // One byte is held back from the read, so the text ends in a zero and can be compared
            // as a string.
            char body[64] = {0};
            EXPECT_EQ(read(file.fd, body, sizeof(body) - 1), file.size);
            EXPECT_STREQ(body, c.body);
            EXPECT_EQ(file.type, c.type);
            close(file.fd);
        }
    }
    close(folder);
}

TEST(ServerOptions, ReadsWhereToListenAndRefusesTheRest) {
    // An IPv6 host needs brackets, since in \"::1:80\" the port cannot be told from the address.
    // Port 0 is taken, 65536 is one past the highest, and a certificate without its key is
    // refused.
    struct Case {
        std::vector<const char*> args;
        ServerCommand result;
        const char* host;
        int port;
    } cases[] = {
        {{"--listen", "127.0.0.1:8080"}, RunServer, "127.0.0.1", 8080},
        {{"--listen=[::1]:0", "--site", "s"}, RunServer, "::1", 0},
        {{"--listen", "127.0.0.1:8080", "--tls-cert", "c", "--tls-key", "k", "--redis", "127.0.0.1:6379"},
         RunServer,
         "127.0.0.1",
         8080},
        {{"--help"}, ServerPrintAndEnd, "", 0},
        {{"--version"}, ServerPrintAndEnd, "", 0},
        {{}, ServerBadUsage, "", 0},
        {{"--listen", "127.0.0.1"}, ServerBadUsage, "", 0},
        {{"--listen", "::1:80"}, ServerBadUsage, "", 0},
        {{"--listen", "127.0.0.1:65536"}, ServerBadUsage, "", 0},
        {{"--listen", "127.0.0.1:80", "--tls-cert", "c"}, ServerBadUsage, "", 0},
        {{"--listen"}, ServerBadUsage, "", 0},
        {{"--listen", "127.0.0.1:80", "--port", "3"}, ServerBadUsage, "", 0},
    };
    for (const Case& c : cases) {
        // The first argument is the program's own name, as main() would get it, so the options
        // start at index 1.
        std::vector<const char*> argv = {"brixel-ai-server"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ServerOptions o;
        std::string text;
        const ServerCommand result = read_server_options(static_cast<int>(argv.size()), argv.data(), &o, &text);
        SCOPED_TRACE(text);
        EXPECT_EQ(result, c.result);
        if (result == RunServer) {
            EXPECT_EQ(o.host, c.host);
            EXPECT_EQ(o.port, c.port);
        } else {
            // Each result other than running must come with something to print: the help, the
            // version or what was wrong.
            EXPECT_FALSE(text.empty());
        }
    }
}

}  // namespace
