#include "shell/gamescreen.h"

#include "platform/clock.h"
#include "platform/face.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "shell/padmaps.h"
#include "shell/replay.h"
#include "shell/results_screen.h"
#include "shell/screens.h"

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
    SetScreenOfKind(platform::ScreenGameOver);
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
    SetScreenAnyKey(platform::ScreenResults);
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

// A command takes the byte that equals its key's last one: an arrow key's
// second byte, so that capital K, M, P and H act as the arrows.
static int CommandOn(const platform::Settings& settings, platform::KeySide side, int input) {
    for (int c = 0; c < platform::KeyCommandCount; c++) {
        if (platform::matched_byte(settings.keys[side][c]) == input) {
            return c;
        }
    }
    return -1;
}

static int CommandOf(platform::KeySide side, int input) { return CommandOn(platform::current_settings(), side, input); }

int SoloCommand(int input) { return CommandOf(platform::SideAlone, input); }

int FirstKeysCommand(int input) { return CommandOn(platform::default_settings(), platform::SideAlone, input); }

int FirstKeysByte(int command) {
    return platform::matched_byte(platform::default_settings().keys[platform::SideAlone][command]);
}

int FriendCommand(int input, int* who) {
    *who = 2;
    int command = CommandOf(platform::SidePlayer2, input);
    if (command < 0 || command == EndTheGame) {
        *who = 1;
        command = CommandOf(platform::SidePlayer1, input);
    }
    if (command < 0 || command == EndTheGame) {
        *who = 0;
    }
    return command;
}
