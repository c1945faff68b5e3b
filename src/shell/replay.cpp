#include "shell/replay.h"

#include <cstdio>

#include "ai/ai.h"
#include "shell/games.h"

static const char* const ModeNames[] = {"alone", "friend", "computer"};

void StartGameStream(GameMode mode, int pace) {
    platform::StreamGame game;
    game.mode = ModeNames[mode];
    // Against the computer the game also depends on the target the
    // computer held when it began, kept from the menu or the game before.
    if (mode == GameComputer) {
        game.values = {pace, DesiredX, DesiredRot, DesiredPieces};
    }
    platform::begin_stream(game);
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
    if (game.mode == "alone" && v.empty()) {
        replay->mode = GameAlone;
        return true;
    }
    if (game.mode == "friend" && v.empty()) {
        replay->mode = GameFriend;
        return true;
    }
    // The paces of the difficulty screen; a target's column offset, from
    // -4 to 15, or 777 for none; its turn; the pieces locked when it was
    // chosen.
    const bool pace = v.size() == 4 && (v[0] == 30 || v[0] == 20 || v[0] == 10 || v[0] == 5 || v[0] == 0);
    if (game.mode == "computer" && pace && (InRange(v[1], -4, 15) || v[1] == 777) && InRange(v[2], 0, 3) &&
        InRange(v[3], -1, 32767)) {
        replay->mode = GameComputer;
        replay->pace = static_cast<int16_t>(v[0]);
        replay->x = static_cast<int16_t>(v[1]);
        replay->rotation = static_cast<int16_t>(v[2]);
        replay->pieces = static_cast<int16_t>(v[3]);
        return true;
    }
    *why = "not a game this version plays (" + game.mode + ")";
    return false;
}

void PlayReplay(const platform::KeyStream& stream, const ReplayGame& game, const std::string& name) {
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
    }
}
