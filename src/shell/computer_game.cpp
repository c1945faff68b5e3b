#include <cstdint>

#include "ai/ai.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/sound.h"
#include "player/cplayer.h"
#include "player/elapsed.h"
#include "shell/difficulty.h"
#include "shell/games.h"
#include "shell/gamescreen.h"
#include "shell/padmaps.h"
#include "shell/replay.h"
#include "shell/screens.h"

void PlayComputer() {
    const int16_t dif = static_cast<int16_t>(getdroptime());
    if (dif == -1) {
        return;
    }
    PlayComputerAt(dif);
}

void PlayComputerAt(int16_t dif) {
    StartGameStream(GameComputer, dif);
    int16_t stillalive = 1;
    UsePadsForOneHuman();

    // The computer's clock starts when the game does, with its first step
    // due on the first pass. Counting the time spent choosing instead would
    // wrap past 327 seconds and hold the computer back for minutes.
    platform::time lasttime;
    platform::gettime(&lasttime);
    int16_t firststep = 1;

    DrawPlayerLabel("Player 1", 0);
    DrawPlayerLabel("Computer", 310);
    DrawCreditLine();
    CPlayer Player(0, 50);
    CPlayer Computer(310, 50);
    SetScreenOneHuman(Player, &Computer);

    while (stillalive) {
        if (kbhit()) {
            const int input = getch();
            const int command = SoloCommand(input);
            if (command == EndTheGame) {
                stillalive = 0;
            } else if (command >= 0) {
                stillalive = static_cast<int16_t>(Player.UpdField(command));
            }
        }
        if (stillalive) {
            stillalive = static_cast<int16_t>(Player.UpdField());
        }
        platform::time curtime;
        platform::gettime(&curtime);
        const int curdif = ElapsedHundredths(lasttime, curtime);
        // One step at most per pass, timed from this step: never a burst.
        // The computer's pieces and rows are heard but not felt (sound.h).
        platform::own_sounds(false);
        if (stillalive && (firststep || curdif >= dif)) {
            firststep = 0;
            lasttime = curtime;
            stillalive = static_cast<int16_t>(Computer.UpdField(AI(Computer)));
        }
        AnnounceDue(lasttime, curtime, dif);
        if (stillalive) {
            stillalive = static_cast<int16_t>(Computer.UpdField());
        }
        platform::own_sounds(true);
    }

    const int human = Outcome(Player, Computer);
    const int computer = Outcome(Computer, Player);
    ShowGameOverAndRecord(getmaxx() / 2 - 40,
                          Player.ResultsRecord("Player 1", human) + Computer.ResultsRecord("AI", computer, dif));
    Player.PrintData("Player 1", human);
    Computer.PrintData("AI", computer);
    WaitAfterResults();
}
