// The computer opponent playing alone, as in the menu's demonstration, for a
// number of games on the headless twin with a simulated clock, as fast as the
// machine allows. Prints how well it plays and how fast it searches, so that
// changes to the opponent can be compared.
//
//   brixel_selfplay [games]      (default 100)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ai/ai.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "player/cplayer.h"
#include "player/elapsed.h"

int main(int argc, char** argv) {
    const int games = argc > 1 ? std::atoi(argv[1]) : 100;
    if (games <= 0) {
        std::fprintf(stderr, "usage: %s [games]\n", argv[0]);
        return 2;
    }

    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");

    typedef std::chrono::steady_clock Clock;
    const Clock::time_point start = Clock::now();
    Clock::duration searching(0);
    long long searches = 0;
    long long pieces = 0;
    long long turns = 0;
    std::vector<int> rows;

    // The demonstration's player, place and pace; one turn per simulated
    // hundredth of a second.
    CPlayer player(319, 50);
    platform::time lasttime;
    platform::gettime(&lasttime);
    while (static_cast<int>(rows.size()) < games) {
        twin.advance_ms(10);
        turns++;
        platform::time curtime;
        platform::gettime(&curtime);
        int stillalive = 1;
        if (ElapsedHundredths(lasttime, curtime) >= 15) {
            lasttime = curtime;
            const bool search = DesiredX == 777;
            const Clock::time_point before = Clock::now();
            const int command = AI(player);
            if (search) {
                searching += Clock::now() - before;
                searches++;
            }
            stillalive = player.UpdField(command);
        }
        if (stillalive) {
            stillalive = player.UpdField();
        }
        if (!stillalive) {
            rows.push_back(player.PlayField.NumLines);
            pieces += player.PlayField.TotPieces;
            player.Reset();
            player.InitData();
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    closegraph();

    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    long long total = 0;
    for (size_t i = 0; i < rows.size(); i++) {
        total += rows[i];
    }
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    const double search_seconds = std::chrono::duration<double>(searching).count();

    std::printf("games            %d\n", games);
    std::printf("pieces           %lld (%.1f per game)\n", pieces, static_cast<double>(pieces) / games);
    std::printf("rows per game    mean %.1f, median %.1f, max %d\n", static_cast<double>(total) / games, median,
                sorted.back());
    std::printf("simulated time   %.0f s (%lld turns)\n", turns / 100.0, turns);
    std::printf("wall time        %.2f s\n", wall);
    std::printf("searches         %lld, %.0f per second of search time (%.2f us each), %.0f per wall second\n",
                searches, search_seconds > 0 ? searches / search_seconds : 0.0,
                searches ? 1e6 * search_seconds / searches : 0.0, wall > 0 ? searches / wall : 0.0);
    return 0;
}
