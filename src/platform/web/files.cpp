// The browser face's files. The game finds its pages and writes its results
// log as an installed game does: the pages lie in the data folder beside the
// binary's bin folder, built into the page, and the current folder is kept
// in the browser's IndexedDB (Emscripten's IDBFS).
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

EM_JS(void, js_mount_storage, (const char* folder), { FS.mount(IDBFS, {}, UTF8ToString(folder)); });

// Loads the folder from the browser's storage. A message when that failed,
// to be freed, or null.
EM_ASYNC_JS(char*, js_load_storage, (), {
    const problem = await new Promise(function(done) { FS.syncfs(true, done); });
    return problem ? allocateUTF8(problem.message || String(problem)) : 0;
});

// Saves the folder in the browser's storage. Another tab of the page may
// have saved records since this one loaded, so the bytes appended to the log
// since `from` go after the log the storage holds now, one tab at a time.
// The stored log is read on its own, so that the log here never shows less
// than it had, not even while the save runs.
EM_ASYNC_JS(char*, js_save_storage, (const char* folder, const char* log, double from), {
    const file = UTF8ToString(log);
    const database = UTF8ToString(folder);
    const storedLog = function() {
        return new Promise(function(done) {
            IDBFS.getDB(
                database, function(problem, db) {
                    if (problem) {
                        done({problem : problem});
                        return;
                    }
                    try {
                        const store =
                            db.transaction([IDBFS.DB_STORE_NAME], "readonly").objectStore(IDBFS.DB_STORE_NAME);
                        IDBFS.loadRemoteEntry(
                            store, file, function(problem, entry) {
                                done(problem ? {problem : problem} : {contents : entry ? entry.contents : null});
                            });
                    } catch (e) {
                        done({problem : e});
                    }
                });
        });
    };
    const save = async function() {
        let local = null;
        try {
            local = FS.readFile(file);
        } catch (e) {
        }
        const stored = await storedLog();
        if (stored.problem) {
            return stored.problem;
        }
        const base = stored.contents || new Uint8Array(0);
        const added = local == null ? new Uint8Array(0) : local.subarray(Math.min(from, local.length));
        const merged = new Uint8Array(base.length + added.length);
        merged.set(base);
        merged.set(added, base.length);
        const same = local != null && merged.length == local.length &&
                     merged.every(function(byte, i) { return byte == local[i]; });
        if (!same && merged.length > 0) {
            FS.writeFile(file, merged);
        }
        return new Promise(function(done) { FS.syncfs(false, done); });
    };
    const locks = navigator.locks;
    const problem = await(locks && locks.request ? locks.request("brixel-ai-results", save) : save());
    return problem ? allocateUTF8(problem.message || String(problem)) : 0;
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
    js_mount_storage(HomeFolder);
    if (chdir(HomeFolder) != 0) {
        *problem = "no current folder";
        return;
    }
    std::string error;
    if (!take_problem(js_load_storage(), &error)) {
        *problem = "This browser keeps no results: they last until the page is closed (" + error + ").";
    }
}

bool save_files(long long log_size_saved, std::string* error) {
    if (take_problem(js_save_storage(HomeFolder, ResultsFile, static_cast<double>(log_size_saved)), error)) {
        return true;
    }
    const std::string line = "Results.txt could not be saved in this browser: " + *error;
    page_say(line.c_str());
    return false;
}

}  // namespace platform
