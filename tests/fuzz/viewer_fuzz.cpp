// Arbitrary bytes as a page file: the viewer must draw whatever it finds
// without reading or writing out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "shell/viewer.h"

static std::string page_path;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    char pattern[] = "/tmp/brixel-viewer-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        std::perror("mkstemp");
        std::abort();
    }
    close(fd);
    page_path = pattern;
    std::atexit([] { unlink(page_path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(page_path.c_str(), "wb");
    if (f == nullptr) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size) {
        std::abort();
    }
    std::fclose(f);
    DisplayFile(page_path.c_str());
    return 0;
}
