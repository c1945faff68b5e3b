// Games of every way of playing with figures drawn at random, and the log
// the game would have written for them, formatted here by hand as the
// results log is defined, so that what is read back can be checked against
// figures known without reading anything.
#pragma once

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "shell/results_log.h"

namespace made {

struct Figures {
    long long lines, score, level, pieces;
};

struct Game {
    PlayWay way;
    Figures first;   // the human, or Player 1
    Figures second;  // the computer, or Player 2; unused alone
};

// The step interval a way's computer record names.
inline int AILevelOf(PlayWay way) {
    static const int Levels[WayCount] = {-1, 30, 20, 10, 5, 0, -1};
    return Levels[way];
}

inline Figures RandomFigures(std::mt19937* random) {
    Figures f;
    f.lines = static_cast<long long>((*random)() % 200);
    f.score = 100 * static_cast<long long>((*random)() % 300);
    f.level = 1 + static_cast<long long>((*random)() % 11);
    f.pieces = static_cast<long long>((*random)() % 500);
    return f;
}

// count games, every way in turn at random.
inline std::vector<Game> MakeGames(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Game> games;
    for (int i = 0; i < count; i++) {
        Game g;
        g.way = static_cast<PlayWay>(random() % WayCount);
        g.first = RandomFigures(&random);
        g.second = RandomFigures(&random);
        games.push_back(g);
    }
    return games;
}

inline std::string Record(const char* name, const Figures& f, int aiLevel, const char* eol) {
    char text[400];
    std::snprintf(text, sizeof(text),
                  "%s%s%sTotal Lines : %lld%sFinal Score : %lld%sFinal Level : %lld%sPieces Placed : %lld%s", eol, name,
                  eol, f.lines, eol, f.score, eol, f.level, eol, f.pieces, eol);
    std::string record = text;
    if (aiLevel >= 0) {
        std::snprintf(text, sizeof(text), "AI Level : %d ms%s", aiLevel, eol);
        record += text;
    }
    return record;
}

inline const char* Verdict(long long self, long long other) {
    return self == other ? " - Tie!" : self > other ? " - Winner!" : " - Loser!";
}

// The records of one game, in the order the game appends them.
inline std::string GameRecords(const Game& g, const char* eol = "\n") {
    if (g.way == WayAlone) {
        return Record("Player", g.first, -1, eol);
    }
    const std::string one = std::string("Player 1") + Verdict(g.first.score, g.second.score);
    if (g.way == WayFriend) {
        const std::string two = std::string("Player 2") + Verdict(g.second.score, g.first.score);
        return Record(one.c_str(), g.first, -1, eol) + Record(two.c_str(), g.second, -1, eol);
    }
    const std::string ai = std::string("AI") + Verdict(g.second.score, g.first.score);
    return Record(one.c_str(), g.first, -1, eol) + Record(ai.c_str(), g.second, AILevelOf(g.way), eol);
}

inline std::string LogOf(const std::vector<Game>& games, const char* eol = "\n") {
    std::string log;
    for (const Game& g : games) {
        log += GameRecords(g, eol);
    }
    return log;
}

// The bests of each way, from the figures themselves.
inline std::vector<WayBests> BestsOf(const std::vector<Game>& games) {
    std::vector<WayBests> bests(WayCount, WayBests{0, 0, 0, 0});
    for (const Game& g : games) {
        WayBests& b = bests[g.way];
        b.games++;
        std::vector<Figures> humans = {g.first};
        if (g.way == WayFriend) {
            humans.push_back(g.second);
        }
        for (const Figures& f : humans) {
            b.score = std::max(b.score, f.score);
            b.lines = std::max(b.lines, f.lines);
            b.level = std::max(b.level, f.level);
        }
    }
    return bests;
}

}  // namespace made
