/*
 * Runs the game of one human and the game of two, from the first screen to the last key. A CPlayer
 * holds each field; the loop turns a waiting key byte into a command for UpdField, or calls it
 * bare when no key waits, until it returns 0 or the end key comes. The key stream started first is
 * ended by ShowGameOverAndRecord, which also clears the screen, so PrintData has to follow it.
 */
#include "shell/games.h"

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "player/cplayer.h"
#include "shell/gamescreen.h"
#include "shell/padmaps.h"
#include "shell/replay.h"
#include "shell/screens.h"

static void SetGameTextStyle() {
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
}

void PlayAlone() {
    StartGameStream(GameAlone, 0);
    UsePadsForOneHuman();
    SetGameTextStyle();
    DrawPlayerLabel("Player 1", 160);
    DrawCreditLine();
    CPlayer Player(160, 50);
    SetScreenOneHuman(Player, nullptr);

    int stillalive = 1;
    while (stillalive) {
        if (kbhit()) {
            const int input = getch();
            // A byte outside the key map gives -1, which meets neither test below and leaves
            // stillalive at 1.
            const int command = SoloCommand(input);
            if (command == EndTheGame) {
                stillalive = 0;
            } else if (command >= 0) {
                stillalive = Player.UpdField(command);
            }
        } else {
            stillalive = Player.UpdField();
        }
    }

    ShowGameOverAndRecord(getmaxx() / 2 - 40, Player.ResultsRecord("Player", -1));
    Player.PrintData("Player", -1);
    WaitAfterResults();
}

void PlayFriend() {
    StartGameStream(GameFriend, 0);
    UsePadsForTwoHumans();
    SetScreenOfKind(platform::ScreenTwoPlayers);
    SetGameTextStyle();
    DrawPlayerLabel("Player 1", 0);
    DrawPlayerLabel("Player 2", 310);
    DrawCreditLine();
    CPlayer Player(0, 50);
    CPlayer Player1(310, 50);

    int stillalive = 1;
    while (stillalive) {
        if (kbhit()) {
            const int input = getch();
            int who = 0;
            const int command = FriendCommand(input, &who);
            if (command == EndTheGame) {
                stillalive = 0;
            } else if (who == 1) {
                stillalive = Player.UpdField(command);
            } else if (who == 2) {
                stillalive = Player1.UpdField(command);
            }
        } else {
            stillalive = Player.UpdField();
            // The right field moves only while the left one lives; otherwise its 1 would overwrite
            // the left's 0 and the game would run on.
            if (stillalive) {
                stillalive = Player1.UpdField();
            }
        }
    }

    // Scores of 300 and 200 give left 1 and right 0; equal scores give 2 to both.
    const int left = Outcome(Player, Player1);
    const int right = Outcome(Player1, Player);
    ShowGameOverAndRecord(getmaxx() / 2,
                          Player.ResultsRecord("Player 1", left) + Player1.ResultsRecord("Player 2", right));
    Player.PrintData("Player 1", left);
    Player1.PrintData("Player 2", right);
    WaitAfterResults();
}
