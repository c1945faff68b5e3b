// One player's whole game: its area on screen, the falling and the next
// piece, the field, the texts beside it and the drop clock.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "playfield/cfield.h"
#include "playfield/cpiece.h"

// A plain value: copying a player copies everything, and the computer
// opponent plans on such copies. Commands and gravity draw at once.
class CPlayer {
public:
    // The area starts at (x, y) and is drawn at once; graphics must be open.
    CPlayer(int x, int y);

    // Starts a game in an empty field and a blank area.
    void InitData();
    // Clears the game and erases the area so that InitData can start again.
    void Reset();

    // One command: 0 left, 1 right, 2 down (locks when it cannot move),
    // 3 turn clockwise, 4 turn counter-clockwise, 5 hard drop; anything else
    // does nothing. 1 while the game goes on, 0 once it is over.
    int UpdField(int keydown);
    // The gravity step: one row down when the drop interval has passed.
    int UpdField();

    // The level for the rows cleared so far; also sets the drop interval.
    int GetLevel();
    // Redraws field and piece and brings the texts and interval up to date.
    void UpdateText();

    // The player's record for the results log: the name with the verdict
    // for outcome (0 loser, 1 winner, 2 tie, anything else none) and the
    // final figures.
    std::string ResultsRecord(const char* PlayerName, int outcome) const;
    // The same, followed by the computer opponent's step interval.
    std::string ResultsRecord(const char* PlayerName, int outcome, int AI) const;
    // Shows the final figures of the record above in the player's area.
    void PrintData(const char* PlayerName, int outcome) const;

    int16_t PlayerX;
    int16_t PlayerY;
    // Hundredths of a second between two gravity steps.
    int16_t difference;
    int16_t PieceX;
    int16_t PieceY;
    int16_t PLevel;
    float OldScore;
    float OldLines;
    // The texts on screen now, so they can be erased by drawing them black.
    char Score[100];
    char Lines[100];
    char Level[100];
    CPiece CurPiece;
    CPiece NextPiece;
    CField PlayField;
    // The clock at the last gravity step.
    platform::time lasttime;
};

// The results log, in the current folder.
extern const char* const ResultsFile;

// Appends one game's records to Results.txt in one append, so that the log
// holds the whole game or none of it. A log that cannot take them ends the
// program with status 1, after saying why. While another program holds the
// log locked the records wait for it, and the game's screens go on (a note
// says the game waits): the two below write them once it lets go.
void AppendResults(const std::string& records);
// delay() that meanwhile writes records that wait, as soon as the log is free.
void DelayAppendingResults(unsigned milliseconds);
// Waits for as long as the log stays locked and writes the records that wait.
void FinishResults();
