#include "replays.h"

#include <emscripten.h>

#include "platform/replay.h"

namespace platform {

namespace {

const char* const Database = "/home/web_user";
const char* const Folder = "/home/web_user/replays";

EM_ASYNC_JS(void, js_store_replay, (const char* database, const char* path),
            { await brixelReplays.keep(FS, UTF8ToString(database), UTF8ToString(path)); });

EM_ASYNC_JS(void, js_make_room, (), { await brixelReplays.makeRoom(Module); });

EM_JS(int, js_leave_asked, (), { return Module.brixelLeave ? 1 : 0; });

}  // namespace

std::string web_replay_folder() { return Folder; }
void store_replay(const std::string& path) { js_store_replay(Database, path.c_str()); }
void make_room_in_page() { js_make_room(); }
bool page_asks_to_leave() { return js_leave_asked() != 0; }

}  // namespace platform

// Whether leaving now would lose a game being played (the page then asks
// the player to end it first).
extern "C" EMSCRIPTEN_KEEPALIVE int brixel_recording() { return platform::recording_game() ? 1 : 0; }
