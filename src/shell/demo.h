// The demonstration game the computer plays beside the main menu. It lives
// for one call of menu().
#pragma once

class CDemoGame {
public:
    // Before the title is drawn: the reference time of the computer's steps.
    void TakeReferenceTime();
    // After the title: the demonstration player draws its area.
    void Start();
    // Once at the end of every menu pass that does not return.
    void Turn();
    // When the menu returns, after it has cleared the screen.
    void End();
};
