/*
 * Translates SDL's controller events into calls on PadPlayers, with each pad known by its joystick
 * instance id. Between open and close, handle opens a controller when it is reported as added,
 * because SDL sends button and axis events only for opened ones, and closes it on removal. The
 * directional buttons and the left stick end up as the same four controls.
 */
#include "pads.h"

namespace platform {

namespace {

// On false *c is left unset, so the result must be checked before using it.
bool button_control(Uint8 button, PadControl* c) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            *c = PadUp;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            *c = PadDown;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            *c = PadLeft;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            *c = PadRight;
            return true;
        case SDL_CONTROLLER_BUTTON_A:
            *c = PadA;
            return true;
        case SDL_CONTROLLER_BUTTON_B:
            *c = PadB;
            return true;
        case SDL_CONTROLLER_BUTTON_X:
            *c = PadX;
            return true;
        case SDL_CONTROLLER_BUTTON_Y:
            *c = PadY;
            return true;
        case SDL_CONTROLLER_BUTTON_BACK:
            *c = PadBack;
            return true;
        case SDL_CONTROLLER_BUTTON_START:
            *c = PadStart;
            return true;
        default:
            return false;
    }
}

}  // namespace

WindowPads::WindowPads(PadPlayers* p) : players(p), started(false) {}

// SDL reports every pad already plugged in as added, then each new one.
void WindowPads::open() {
    // Set only on success, so that close() quits the subsystem just once for each init that
    // worked.
    started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    players->clear();
}

void WindowPads::close() {
    players->clear();
    if (started) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        started = false;
    }
}

bool WindowPads::handle(const SDL_Event& ev, long long now_us) {
    switch (ev.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // Here which is a device index, but in the other pad events it is an instance id;
            // hence the id is looked up through the joystick.
            SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which);
            if (pad != nullptr) {
                players->connected(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)));
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            players->removed(ev.cdevice.which);
            // SDL finds the controller opened on arrival, so no handles are kept here; null means
            // none is open under that id.
            SDL_GameController* pad = SDL_GameControllerFromInstanceID(ev.cdevice.which);
            if (pad != nullptr) {
                SDL_GameControllerClose(pad);
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            PadControl c;
            if (button_control(ev.cbutton.button, &c)) {
                players->control(ev.cbutton.which, c, ev.type == SDL_CONTROLLERBUTTONDOWN, now_us);
            }
            // A button without a control still counts as handled.
            return true;
        }
        case SDL_CONTROLLERAXISMOTION:
            // Left and up are negative in SDL, so the negative side's control is passed first.
            // Other axes are taken but ignored.
            if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                players->stick(ev.caxis.which, PadLeft, PadRight, ev.caxis.value, now_us);
            } else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                players->stick(ev.caxis.which, PadUp, PadDown, ev.caxis.value, now_us);
            }
            return true;
        default:
            return false;
    }
}

}  // namespace platform
