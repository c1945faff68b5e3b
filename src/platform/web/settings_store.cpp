// The page keeps the settings' folder in the browser's storage beside the
// results log (storage.js): each of its files under its full path. What the
// storage refuses is said in the page; the settings hold for the visit.
#include <emscripten.h>

#include <cstdlib>

#include "platform/face.h"
#include "platform/settings_file.h"

namespace platform {

namespace {

// The database is the one of the results log, named after the home folder.
EM_ASYNC_JS(void, js_fetch_folder, (const char* database, const char* folder),
            { await brixelStorage.loadFolder(FS, UTF8ToString(database), UTF8ToString(folder)); });

// A message when the storage refused, to be freed, or null.
EM_ASYNC_JS(char*, js_keep_folder, (const char* database, const char* folder), {
    const problem = await brixelStorage.keepFolder(FS, UTF8ToString(database), UTF8ToString(folder));
    return problem ? allocateUTF8(problem) : 0;
});

const char* const Database = "/home/web_user";

}  // namespace

FaceOffers face_offers() {
    FaceOffers offers;
    offers.vibration = true;
    offers.window = false;
    offers.largest_scale = 0;
    return offers;
}

void fetch_settings_folder(const std::string& dir) { js_fetch_folder(Database, dir.c_str()); }

bool keep_settings_folder(const std::string& dir, std::string* error) {
    char* problem = js_keep_folder(Database, dir.c_str());
    if (problem == nullptr) {
        return true;
    }
    *error = problem;
    std::free(problem);
    return false;
}

}  // namespace platform
