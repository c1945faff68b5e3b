// The real program with two game pads, for the window check: SDL's virtual
// joysticks stand in for pads, the first plugged in before the window
// opens, the second hot-plugged once the menu shows. A helper thread works
// the pads: the first chooses "Play a friend" in the menu, then the left
// player holds the first pad's d-pad left while the right player holds the
// second pad's stick left. Once both have held for a while it creates the
// file MARK, and lets go when MARK is removed. Then the second pad's Start
// pauses the game (MARK again, until removed) and the first pad's B goes
// on (MARK once more).
//
// Usage: pad_session MARK
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "shell/brixelai.h"

static SDL_Joystick* Attach() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

static void Press(SDL_Joystick* pad, int button) {
    SDL_JoystickSetVirtualButton(pad, button, 1);
    SDL_Delay(80);
    SDL_JoystickSetVirtualButton(pad, button, 0);
    SDL_Delay(150);
}

// Makes the file mark and waits until it is removed.
static void Mark(const char* mark) {
    std::FILE* f = std::fopen(mark, "w");
    if (f != nullptr) {
        std::fclose(f);
    }
    while (access(mark, F_OK) == 0) {
        SDL_Delay(50);
    }
}

static void Play(SDL_Joystick* first, const char* mark) {
    SDL_Delay(1500);
    SDL_Joystick* second = Attach();
    if (first == nullptr || second == nullptr) {
        std::fprintf(stderr, "pad_session: no virtual pads: %s\n", SDL_GetError());
        return;
    }
    SDL_Delay(300);
    Press(first, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Press(first, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Press(first, SDL_CONTROLLER_BUTTON_A);
    SDL_Delay(500);
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_Delay(1500);
    Mark(mark);
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_Delay(300);
    Press(second, SDL_CONTROLLER_BUTTON_START);
    Mark(mark);
    Press(first, SDL_CONTROLLER_BUTTON_B);
    Mark(mark);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MARK\n", argv[0]);
        return 2;
    }
    // The virtual pads live in SDL's joystick layer, which the window's
    // game-controller start-up then finds them in.
    SDL_Joystick* first = SDL_Init(SDL_INIT_JOYSTICK) == 0 ? Attach() : nullptr;
    if (first == nullptr) {
        std::fprintf(stderr, "pad_session: %s\n", SDL_GetError());
        return 1;
    }
    std::thread pads(Play, first, argv[1]);
    const int status = BrixelMain();
    pads.join();
    return status;
}
