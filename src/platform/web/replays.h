// The page's replays (replays.js): every finished game's replay kept in the
// browser's storage beside the results log, and a replay the player picks
// played in a game of its own, which takes the place of the one running.
#pragma once

#include <string>

namespace platform {

// Where a game in the page writes its replays (replay.h).
std::string web_replay_folder();
// Keeps the replay just written at path in the browser's storage and waits
// for that. What the storage refuses is said in the page, which keeps the
// replay for download and stores it with the next one.
void store_replay(const std::string& path);
// A game opening in the page waits here until the one it replaces (the
// page's running game, when a replay was picked) has ended.
void make_room_in_page();
// Whether the page asks this game to end, to make room for a replay.
bool page_asks_to_leave();

}  // namespace platform
