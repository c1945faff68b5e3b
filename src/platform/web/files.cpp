// The browser face's files. The game finds its pages and writes its results
// log as an installed game does: the pages lie in the data folder beside the
// binary's bin folder, built into the page, and the current folder is in the
// page's memory, its results log kept in the browser's IndexedDB by the
// page's storage script (storage.js), which also says in the page what the
// storage refused and keeps what it has not stored yet for the next game.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "page.h"

namespace platform {

namespace {

const char* const HomeFolder = "/home/web_user";
const char* const ResultsFile = "/home/web_user/Results.txt";

// Each returns a message when the storage refused, to be freed, or null.
EM_ASYNC_JS(char*, js_load_storage, (const char* folder, const char* log), {
    const problem = await brixelStorage.load(FS, UTF8ToString(folder), UTF8ToString(log));
    return problem ? allocateUTF8(problem) : 0;
});

EM_ASYNC_JS(char*, js_save_storage, (const char* folder, const char* log), {
    const problem = await brixelStorage.save(FS, UTF8ToString(folder), UTF8ToString(log));
    return problem ? allocateUTF8(problem) : 0;
});

bool take_problem(char* problem, std::string* error) {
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
    if (chdir(HomeFolder) != 0) {
        *problem = "no current folder";
        return;
    }
    std::string ignored;
    take_problem(js_load_storage(HomeFolder, ResultsFile), &ignored);
}

bool save_files(std::string* error) { return take_problem(js_save_storage(HomeFolder, ResultsFile), error); }

}  // namespace platform
