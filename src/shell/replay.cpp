#include "shell/replay.h"

#include <cstdio>

#include "ai/ai.h"
#include "platform/settings.h"
#include "platform/settings_file.h"
#include "shell/games.h"
#include "shell/online.h"

static const char* const ModeNames[] = {"alone", "friend", "computer", "online"};

// Which key settings a mode's bytes go by: the single player's, or both
// players' and their one key to end the game.
static std::vector<int> KeySettings(GameMode mode) {
    std::vector<int> settings;
    if (mode == GameFriend) {
        for (int side = platform::SidePlayer1; side <= platform::SidePlayer2; side++) {
            for (int c = 0; c < platform::KeyEndGame; c++) {
                settings.push_back(
                    platform::key_setting(static_cast<platform::KeySide>(side), static_cast<platform::KeyCommand>(c)));
            }
        }
        settings.push_back(platform::key_setting(platform::SidePlayer1, platform::KeyEndGame));
        return settings;
    }
    for (int c = 0; c < platform::KeyCommandCount; c++) {
        settings.push_back(platform::key_setting(platform::SideAlone, static_cast<platform::KeyCommand>(c)));
    }
    return settings;
}

// The keys of those settings in s.
static std::vector<int> KeysOf(GameMode mode, const platform::Settings& s) {
    std::vector<int> keys;
    for (int setting : KeySettings(mode)) {
        int key = 0;
        platform::parse_key(platform::setting_value(s, setting), &key);
        keys.push_back(key);
    }
    return keys;
}

static void BeginStream(GameMode mode, const std::vector<int>& values) {
    platform::StreamGame game;
    game.mode = ModeNames[mode];
    game.values = values;
    // Each byte's command depends on the player's keys: keys of their own
    // follow (the first keys need none, as replays made before them).
    const std::vector<int> keys = KeysOf(mode, platform::current_settings());
    if (keys != KeysOf(mode, platform::default_settings())) {
        game.values.insert(game.values.end(), keys.begin(), keys.end());
    }
    platform::begin_stream(game);
}

void StartGameStream(GameMode mode, int pace) {
    // Against the computer the game also depends on the target the
    // computer held when it began, kept from the menu or the game before.
    std::vector<int> values;
    if (mode == GameComputer) {
        values = {pace, DesiredX, DesiredRot, DesiredPieces};
    }
    BeginStream(mode, values);
}

void StartOnlineStream(int seat, int start) { BeginStream(GameOnline, {seat, start}); }

// The keys a replay's game line ends with, n of them or none; false when
// they are no keys a player could have had.
static bool ReadKeys(GameMode mode, const std::vector<int>& values, size_t first, ReplayGame* replay) {
    replay->keys.clear();
    if (values.size() == first) {
        return true;
    }
    const std::vector<int> settings = KeySettings(mode);
    if (values.size() != first + settings.size()) {
        return false;
    }
    platform::Settings s = platform::default_settings();
    std::string why;
    for (size_t i = 0; i < settings.size(); i++) {
        const int key = values[first + i];
        const std::string name = platform::key_name(key);
        if (name.empty() || !platform::set_setting(&s, settings[i], name, &why)) {
            return false;
        }
    }
    if (platform::key_clash(s, &why)) {
        return false;
    }
    replay->keys.assign(values.begin() + static_cast<long>(first), values.end());
    return true;
}

void KeepReplay(platform::StreamEnd end, const platform::KeyStream& stream, const std::string& why) {
    if (end == platform::Unrecorded) {
        std::fprintf(stderr, "brixel-ai: replay not kept: %s\n", why.c_str());
        return;
    }
    if (end != platform::Recorded) {
        return;
    }
    std::string path, error;
    if (!platform::keep_replay(stream, &path, &error)) {
        std::fprintf(stderr, "brixel-ai: replay %s: %s\n", path.empty() ? "not kept" : "kept, but", error.c_str());
    }
}

static bool InRange(int value, int low, int high) { return value >= low && value <= high; }

bool ReadReplayGame(const platform::StreamGame& game, ReplayGame* replay, std::string* why) {
    const std::vector<int>& v = game.values;
    replay->pace = 0;
    replay->x = 777;
    replay->rotation = 0;
    replay->pieces = 0;
    replay->keys.clear();
    if (game.mode == "alone" && ReadKeys(GameAlone, v, 0, replay)) {
        replay->mode = GameAlone;
        return true;
    }
    if (game.mode == "friend" && ReadKeys(GameFriend, v, 0, replay)) {
        replay->mode = GameFriend;
        return true;
    }
    // The paces of the difficulty screen; a target's column offset, from
    // -4 to 15, or 777 for none; its turn; the pieces locked when it was
    // chosen.
    const bool pace = v.size() >= 4 && (v[0] == 30 || v[0] == 20 || v[0] == 10 || v[0] == 5 || v[0] == 0);
    if (game.mode == "computer" && pace && (InRange(v[1], -4, 15) || v[1] == 777) && InRange(v[2], 0, 3) &&
        InRange(v[3], -1, 32767) && ReadKeys(GameComputer, v, 4, replay)) {
        replay->mode = GameComputer;
        replay->pace = static_cast<int16_t>(v[0]);
        replay->x = static_cast<int16_t>(v[1]);
        replay->rotation = static_cast<int16_t>(v[2]);
        replay->pieces = static_cast<int16_t>(v[3]);
        return true;
    }
    // A seat and the server's start reading, hundredths since midnight.
    if (game.mode == "online" && v.size() >= 2 && InRange(v[0], 1, 2) && InRange(v[1], 0, 24 * 360000 - 1) &&
        ReadKeys(GameOnline, v, 2, replay)) {
        replay->mode = GameOnline;
        replay->seat = v[0];
        replay->start = v[1];
        return true;
    }
    *why = "not a game this version plays (" + game.mode + ")";
    return false;
}

void PlayReplay(const platform::KeyStream& stream, const ReplayGame& game, const std::string& name) {
    platform::Settings keys = platform::default_settings();
    const std::vector<int> settings = KeySettings(game.mode);
    std::string why;
    for (size_t i = 0; i < game.keys.size() && i < settings.size(); i++) {
        platform::set_setting(&keys, settings[i], platform::key_name(game.keys[i]), &why);
    }
    const platform::Settings before = platform::current_settings();
    platform::keys_for_this_run(keys);
    platform::play_back_next(stream, name);
    switch (game.mode) {
        case GameAlone:
            PlayAlone();
            break;
        case GameFriend:
            PlayFriend();
            break;
        case GameComputer:
            DesiredX = game.x;
            DesiredRot = game.rotation;
            DesiredPieces = game.pieces;
            PlayComputerAt(game.pace);
            break;
        case GameOnline:
            ReplayOnlineGame(game.seat, game.start);
            break;
    }
    platform::keys_for_this_run(before);
}
