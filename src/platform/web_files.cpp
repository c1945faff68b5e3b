// The browser face's files. The game finds its pages and writes its results
// log as an installed game does: the pages lie in the data folder beside the
// binary's bin folder, built into the page, and the current folder is kept
// in the browser's IndexedDB (Emscripten's IDBFS).
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "web_page.h"

namespace platform {

namespace {

const char* const HomeFolder = "/home/web_user";

EM_JS(void, js_mount_storage, (const char* folder), { FS.mount(IDBFS, {}, UTF8ToString(folder)); });

// Load (1) the folder from the browser's storage, or save (0) it there. A
// message when that failed, to be freed, or null.
EM_ASYNC_JS(char*, js_sync_storage, (int load), {
    const problem = await new Promise(function(done) { FS.syncfs(load != 0, done); });
    if (!problem) {
        return 0;
    }
    const text = problem.message || String(problem);
    return allocateUTF8(text);
});

bool sync_storage(bool load, std::string* error) {
    char* problem = js_sync_storage(load ? 1 : 0);
    if (problem == nullptr) {
        return true;
    }
    *error = problem;
    std::free(problem);
    return false;
}

}  // namespace

void prepare_files(std::string* problem) {
    // The viewer looks for the pages relative to the running binary.
    symlink(BRIXEL_WEB_EXE, "/proc/self/exe");
    mkdir(HomeFolder, 0755);
    js_mount_storage(HomeFolder);
    if (chdir(HomeFolder) != 0) {
        *problem = "no current folder";
        return;
    }
    std::string error;
    if (!sync_storage(true, &error)) {
        *problem = "This browser keeps no results (" + error + "); they last until the page is closed.";
    }
}

bool save_files(std::string* error) {
    if (sync_storage(false, error)) {
        return true;
    }
    const std::string line = "Results.txt could not be saved in this browser: " + *error;
    page_say(line.c_str());
    return false;
}

}  // namespace platform
