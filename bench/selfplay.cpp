// The computer opponent playing alone, as in the menu's demonstration, for a
// number of games on the headless twin with a simulated clock, as fast as the
// machine allows. Prints how well it plays and how fast it searches, so that
// changes to the opponent can be compared.
//
//   brixel_selfplay [games] [--fresh]      (default 100 games)
//
// As in the program, the computer's target outlives a game: a game can begin
// by steering toward a target left from the one before, and a target that no
// piece coming can reach stays held for good. --fresh drops it at every
// restart, so that each game shows the search on its own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ai/ai.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "player/cplayer.h"
#include "player/elapsed.h"

int main(int argc, char** argv) {
    int games = 100;
    bool fresh = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--fresh") == 0) {
            fresh = true;
        } else {
            games = std::atoi(argv[i]);
        }
    }
    if (games <= 0) {
        std::fprintf(stderr, "usage: %s [games] [--fresh]\n", argv[0]);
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

    // The demonstration's player, place and pace.
    CPlayer player(319, 50);
    // A restart keeps the field's count of pieces running.
    int16_t pieces_before = 0;
    platform::time lasttime;
    platform::gettime(&lasttime);
    while (static_cast<int>(rows.size()) < games) {
        // Straight on to the next hundredth at which a step or a gravity step
        // is due: the turns between would change nothing.
        platform::time curtime;
        platform::gettime(&curtime);
        const int step_due = 15 - ElapsedHundredths(lasttime, curtime);
        const int fall_due = player.difference - ElapsedHundredths(player.lasttime, curtime);
        twin.advance_ms(10 * std::max(1, std::min(step_due, fall_due)));
        turns++;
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
            pieces += static_cast<int16_t>(player.PlayField.TotPieces - pieces_before);
            // Games dealt at the same hundredths would repeat one another:
            // start each at a different phase of the clock.
            twin.advance_ms(10 * (1 + rows.size() * 37 % 100));
            if (fresh) {
                DesiredX = 777;
            }
            player.Reset();
            player.InitData();
            pieces_before = player.PlayField.TotPieces;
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

    std::printf("games            %d%s\n", games, fresh ? " (target dropped at every restart)" : "");
    std::printf("pieces           %lld (%.1f per game)\n", pieces, static_cast<double>(pieces) / games);
    std::printf("rows per game    mean %.1f, median %.1f, max %d\n", static_cast<double>(total) / games, median,
                sorted.back());
    std::printf("simulated time   %.0f s (%lld turns)\n", twin.now_ms() / 1000.0, turns);
    std::printf("wall time        %.2f s\n", wall);
    std::printf("searches         %lld, %.0f per second of search time (%.2f us each), %.0f per wall second\n",
                searches, search_seconds > 0 ? searches / search_seconds : 0.0,
                searches ? 1e6 * search_seconds / searches : 0.0, wall > 0 ? searches / wall : 0.0);
    return 0;
}
