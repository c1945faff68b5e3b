#include "shell/gamescreen.h"

#include "platform/clock.h"
#include "platform/face.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/sound.h"
#include "shell/padmaps.h"
#include "shell/replay.h"
#include "shell/results_screen.h"

void DrawCreditLine() {
    setcolor(15);
    outtextxy(375, 470, "Brixel AI - a falling-block duel");
}

void DrawPlayerLabel(const char* label, int playerx) {
    setcolor(15);
    outtextxy(playerx + 20, 30, label);
}

void ShowGameOverAndRecord(int x, const std::string& records) {
    platform::KeyStream stream;
    std::string why;
    const platform::StreamEnd end = platform::end_stream(&stream, &why);
    setcolor(15);
    clearviewport();
    outtextxy(x, getmaxy() / 2, "Game Over");
    platform::sound(platform::SoundGameOver);
    // Measured against the log before it holds this game.
    const std::string beaten = BeatenBestsInLog(records);
    // A replay's records are in the log already, from its game.
    if (end != platform::PlayedBack) {
        AppendResults(records);
        KeepReplay(end, stream, why);
    }
    // Keys pressed now stay waiting, and are thrown away before the results
    // are left, so a late key cannot skip them.
    DelayAppendingResults(2000);
    clearviewport();
    platform::set_results_note(beaten);
}

void WaitAfterResults() {
    // Keys pressed while the records wait for the log do not leave them.
    FinishResults();
    UsePadsForAnyKey();
    while (kbhit()) {
        getch();
    }
    getch();
    platform::set_results_note("");
    clearviewport();
}

int Outcome(const CPlayer& self, const CPlayer& other) {
    if (self.PlayField.Score == other.PlayField.Score) {
        return 2;
    }
    return self.PlayField.Score > other.PlayField.Score ? 1 : 0;
}

int SoloCommand(int input) {
    switch (input) {
        case 75:  // left arrow, K
            return 0;
        case 77:  // right arrow, M
            return 1;
        case 80:  // down arrow, P
            return 2;
        case 'x':
            return 3;
        case 72:  // up arrow, H
            return 4;
        case ' ':
            return 5;
        default:
            return -1;
    }
}
