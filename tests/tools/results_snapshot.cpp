// Shows the results screen of a finished game as the headless twin draws it
// and writes its records to Results.txt in the current folder, as the
// desktop game does, so that the browser page can be compared with both.
// With "note" last, the picture has the note of the bests the game beat in
// the log as it was (if any) over it at 640 x 480, as every face draws it,
// and the note's text is printed.
//
// Usage: results_snapshot OUT.png computer AI_LEVEL LINES SCORE LEVEL PIECES LINES SCORE LEVEL PIECES [note]
//        results_snapshot OUT.png alone LINES SCORE LEVEL PIECES [note]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/face.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/notes.h"
#include "player/cplayer.h"
#include "shell/gamescreen.h"
#include "shell/results_screen.h"

// Sets the final figures from four arguments: rows, score, level, pieces.
static void SetFigures(CPlayer* player, char** figures) {
    player->PlayField.NumLines = static_cast<int16_t>(std::atoi(figures[0]));
    player->PlayField.Score = static_cast<float>(std::atof(figures[1]));
    player->PLevel = static_cast<int16_t>(std::atoi(figures[2]));
    player->PlayField.TotPieces = static_cast<int16_t>(std::atoi(figures[3]));
}

// The screen's palette indices with the notes of state over them, laid
// out for a 640 x 480 picture.
static std::vector<uint8_t> WithNotes(const platform::NoteState& state) {
    const uint8_t* screen = platform::device().screen.pixels();
    std::vector<uint8_t> pixels(screen, screen + platform::ScreenWidth * platform::ScreenHeight);
    platform::PictureScale scale;
    scale.fit(platform::ScreenWidth, platform::ScreenHeight);
    const platform::PictureScale::Format rgb = {16, 8, 0, 0};
    for (const platform::NoteBox& box : platform::lay_out_notes(state, scale)) {
        std::vector<uint32_t> art(static_cast<size_t>(box.w) * box.h);
        platform::paint_note(box, rgb, reinterpret_cast<uint8_t*>(art.data()), box.w * 4);
        for (int y = 0; y < box.h; y++) {
            for (int x = 0; x < box.w; x++) {
                const uint32_t p = art[static_cast<size_t>(y) * box.w + x];
                pixels[(box.y + y) * platform::ScreenWidth + box.x + x] = p == 0 ? 0 : static_cast<uint8_t>(box.colour);
            }
        }
    }
    return pixels;
}

int main(int argc, char** argv) {
    const bool note = (argc == 13 || argc == 8) && std::strcmp(argv[argc - 1], "note") == 0;
    if (note) {
        argc--;
    }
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
    std::string records;
    if (computer) {
        CPlayer human(0, 50);
        CPlayer ai(310, 50);
        clearviewport();
        SetFigures(&human, argv + 4);
        SetFigures(&ai, argv + 8);
        const int left = Outcome(human, ai);
        const int right = Outcome(ai, human);
        records = human.ResultsRecord("Player 1", left) + ai.ResultsRecord("AI", right, std::atoi(argv[3]));
        platform::set_results_note(BeatenBestsInLog(records));
        AppendResults(records);
        human.PrintData("Player 1", left);
        ai.PrintData("AI", right);
    } else {
        CPlayer player(160, 50);
        clearviewport();
        SetFigures(&player, argv + 3);
        records = player.ResultsRecord("Player", -1);
        platform::set_results_note(BeatenBestsInLog(records));
        AppendResults(records);
        player.PrintData("Player", -1);
    }
    bool saved;
    if (note) {
        platform::NoteState state;
        state.results = platform::device().results_note;
        std::printf("%s\n", state.results.c_str());
        const std::vector<uint8_t> pixels = WithNotes(state);
        saved = platform::write_png(argv[1], pixels.data(), platform::ScreenWidth, platform::ScreenHeight);
    } else {
        saved = twin.save_png(argv[1]);
    }
    closegraph();
    return saved ? 0 : 1;
}
