// Time of one search and of one steering call on fields of three fillings.
#include <benchmark/benchmark.h>

#include "ai/ai.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "player/cplayer.h"

namespace {

// Rows 0 to 19 from the top, columns 0 to 11; '#' is an occupied cell.
// clang-format off
const char* const EmptyRows[MaxFieldY] = {
    "............", "............", "............", "............", "............",
    "............", "............", "............", "............", "............",
    "............", "............", "............", "............", "............",
    "............", "............", "............", "............", "............",
};

const char* const MidGameRows[MaxFieldY] = {
    "............", "............", "............", "............", "............",
    "............", "............", "............", "............", "............",
    "............", "............", ".....#......", "#....##.....", "##..###...#.",
    "###.####..##", "###.#####.##", "##########.#", "#.#########.", "#####.######",
};

const char* const NearlyFullRows[MaxFieldY] = {
    "............", "............", "............", "....#.......", "#..###....#.",
    "##.####..###", "##.#####.###", "########.###", "#.#######.##", "######.#####",
    "####.#######", "###########.", "#.##########", "#####.######", "########.###",
    "##.#########", "######.#####", "#########.##", ".###########", "#####.######",
};
// clang-format on

// A player whose field holds the given rows and whose falling piece is the
// T-shaped piece at its spawn place.
CPlayer MakePlayer(const char* const* rows) {
    CPlayer player(310, 50);
    for (int y = 0; y < MaxFieldY; y++) {
        for (int x = 0; x < MaxFieldX; x++) {
            player.PlayField.Field[x][y] = rows[y][x] == '#' ? 8 : 0;
        }
    }
    player.CurPiece.SetPiece(6);
    return player;
}

void Search(benchmark::State& state, const char* const* rows) {
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    const CPlayer player = MakePlayer(rows);
    for (auto _ : state) {
        ChooseMove(player);
        benchmark::DoNotOptimize(DesiredX);
    }
    closegraph();
}

// A call of AI that has to search first, as on the first call for a piece.
void SteerWithSearch(benchmark::State& state, const char* const* rows) {
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    const CPlayer player = MakePlayer(rows);
    for (auto _ : state) {
        DesiredX = 777;
        benchmark::DoNotOptimize(AI(player));
    }
    closegraph();
}

// A call of AI with its target held: the steering alone.
void SteerHeld(benchmark::State& state, const char* const* rows) {
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    const CPlayer player = MakePlayer(rows);
    DesiredX = -4;
    DesiredRot = player.CurPiece.Rotation;
    for (auto _ : state) {
        benchmark::DoNotOptimize(AI(player));
    }
    DesiredX = 777;
    closegraph();
}

}  // namespace

BENCHMARK_CAPTURE(Search, empty, EmptyRows);
BENCHMARK_CAPTURE(Search, midgame, MidGameRows);
BENCHMARK_CAPTURE(Search, nearlyfull, NearlyFullRows);
BENCHMARK_CAPTURE(SteerWithSearch, empty, EmptyRows);
BENCHMARK_CAPTURE(SteerWithSearch, midgame, MidGameRows);
BENCHMARK_CAPTURE(SteerWithSearch, nearlyfull, NearlyFullRows);
BENCHMARK_CAPTURE(SteerHeld, midgame, MidGameRows);
