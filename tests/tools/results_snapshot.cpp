// Shows the results screen of a finished game as the headless twin draws it
// and writes its records to Results.txt in the current folder, as the
// desktop game does, so that the browser page can be compared with both.
//
// Usage: results_snapshot OUT.png computer AI_LEVEL LINES SCORE LEVEL PIECES LINES SCORE LEVEL PIECES
//        results_snapshot OUT.png alone LINES SCORE LEVEL PIECES
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "player/cplayer.h"
#include "shell/gamescreen.h"

// Sets the final figures from four arguments: rows, score, level, pieces.
static void SetFigures(CPlayer* player, char** figures) {
    player->PlayField.NumLines = static_cast<int16_t>(std::atoi(figures[0]));
    player->PlayField.Score = static_cast<float>(std::atof(figures[1]));
    player->PLevel = static_cast<int16_t>(std::atoi(figures[2]));
    player->PlayField.TotPieces = static_cast<int16_t>(std::atoi(figures[3]));
}

int main(int argc, char** argv) {
    const bool computer = argc == 12 && std::strcmp(argv[2], "computer") == 0;
    const bool alone = argc == 7 && std::strcmp(argv[2], "alone") == 0;
    if (!computer && !alone) {
        std::fprintf(stderr, "usage: %s OUT.png computer AI_LEVEL (LINES SCORE LEVEL PIECES) x 2\n", argv[0]);
        std::fprintf(stderr, "       %s OUT.png alone LINES SCORE LEVEL PIECES\n", argv[0]);
        return 2;
    }
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    if (computer) {
        CPlayer human(0, 50);
        CPlayer ai(310, 50);
        clearviewport();
        SetFigures(&human, argv + 4);
        SetFigures(&ai, argv + 8);
        const int left = Outcome(human, ai);
        const int right = Outcome(ai, human);
        AppendResults(human.ResultsRecord("Player 1", left) + ai.ResultsRecord("AI", right, std::atoi(argv[3])));
        human.PrintData("Player 1", left);
        ai.PrintData("AI", right);
    } else {
        CPlayer player(160, 50);
        clearviewport();
        SetFigures(&player, argv + 3);
        AppendResults(player.ResultsRecord("Player", -1));
        player.PrintData("Player", -1);
    }
    const bool saved = twin.save_png(argv[1]);
    closegraph();
    return saved ? 0 : 1;
}
