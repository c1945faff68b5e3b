/*
 * Runs one player's game on the screen and writes its results. UpdField with a key moves the
 * falling piece, while UpdField without one drops it a row once the interval has passed; both
 * return 0 when the game is over and otherwise end in Settle, which clears rows and refreshes the
 * figures. Moves are tried on the real piece first, tested with Fits and undone if blocked. Text
 * is erased by drawing the same string again in colour 0, so Score, Lines and Level must keep what
 * is on the screen until it has been erased.
 */
#include "player/cplayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/graphics.h"
#include "platform/message.h"
#include "platform/records.h"
#include "platform/sound.h"
#include "player/elapsed.h"

const char* const ResultsFile = "Results.txt";

// Constructing a player already draws, because InitData does. PLevel must be 1 before that call,
// since InitData prints it without setting it.
CPlayer::CPlayer(int x, int y)
    : PlayerX(static_cast<int16_t>(x)),
      PlayerY(static_cast<int16_t>(y)),
      difference(150),
      PieceX(0),
      PieceY(0),
      PLevel(1),
      OldScore(0.0f),
      OldLines(0.0f),
      Score(),
      Lines(),
      Level(),
      lasttime() {
    // The field starts 20 pixels right of the player's origin, which leaves room for the frame
    // that DrawFrames puts one pixel outside it, at x + 19.
    PlayField.FieldX = static_cast<int16_t>(PlayerX + 20);
    PlayField.FieldY = PlayerY;
    InitData();
}

// Screen position of the falling piece's grid.
static int PieceScreenX(const CPlayer& p, int column) { return p.PlayField.FieldX + 16 * column; }
// Cells are 16 pixels wide and 20 high: column 4, row 2 lies 64 right of and 40 below the field's
// corner.
static int PieceScreenY(const CPlayer& p, int row) { return p.PlayField.FieldY + 20 * row; }

// Draws in the current colour, so the same call shows the frames (colour 10 in InitData) or wipes
// them (colour 0 in Reset). The first point is repeated as the fifth to close each outline.
static void DrawFrames(const CPlayer& p) {
    const int x = p.PlayerX;
    const int y = p.PlayerY;
    const int field[10] = {x + 19, y - 1, x + 213, y - 1, x + 213, y + 401, x + 19, y + 401, x + 19, y - 1};
    const int box[10] = {x + 231, y + 79, x + 297, y + 79, x + 297, y + 161, x + 231, y + 161, x + 231, y + 79};
    drawpoly(5, field);
    drawpoly(5, box);
}

static void DrawTexts(const CPlayer& p) {
    outtextxy(p.PlayerX + 220, p.PlayerY + 300, p.Score);
    outtextxy(p.PlayerX + 220, p.PlayerY + 330, p.Lines);
}

static void DrawLevelText(const CPlayer& p) { outtextxy(p.PlayerX + 220, p.PlayerY + 360, p.Level); }

// The shapes dealt depend only on the hundredths of the clock at this moment.
static void SeedFromClock() {
    platform::time reading;
    platform::gettime(&reading);
    platform::srand(reading.ti_hund);
}

// Seeding again before each deal makes the shape the first number of its sequence, so two deals
// within the same hundredth of a second give the same shape.
static int DealShape() {
    SeedFromClock();
    return platform::rand() % 7;
}

// The falling piece drawn and erased in the field, which is told so that
// it knows what its area shows.
static void DrawAt(const CPiece& piece, const CPlayer& p, int column, int row) {
    piece.DrawPiece(PieceScreenX(p, column), PieceScreenY(p, row));
    p.PlayField.NotePiece(piece, column, row, true);
}

static void EraseAt(const CPiece& piece, const CPlayer& p, int column, int row) {
    piece.ErasePiece(PieceScreenX(p, column), PieceScreenY(p, row));
    p.PlayField.NotePiece(piece, column, row, false);
}

// The falling piece moved or turned: erased where the new one does not
// cover it, then drawn, the picture as erasing and drawing it whole leaves.
static void MoveAt(const CPiece& was, int column, int row, const CPlayer& p) {
    // The caller has already put the new position and rotation into p; was, column and row
    // describe what is still on the screen. The old piece is noted as gone before the new one is
    // noted as shown, or cells they share would end up recorded as empty.
    was.ErasePieceUnder(PieceScreenX(p, column), PieceScreenY(p, row), p.CurPiece, PieceScreenX(p, p.PieceX),
                        PieceScreenY(p, p.PieceY));
    p.PlayField.NotePiece(was, column, row, false);
    DrawAt(p.CurPiece, p, p.PieceX, p.PieceY);
}

// Starts a game on a field that is already empty: neither the cells, the field's score nor PLevel
// are cleared here, so a further game needs Reset first.
void CPlayer::InitData() {
    PieceX = 4;
    PieceY = 0;

    // One seeding serves both shapes. Seeding again for the second within the same hundredth would
    // always make it equal to the first.
    SeedFromClock();
    CurPiece.SetPiece(platform::rand() % 7);
    DrawAt(CurPiece, *this, PieceX, PieceY);
    NextPiece.SetPiece(platform::rand() % 7);
    NextPiece.DrawPiece(PlayerX + 232, PlayerY + 80);

    // Counted in hundredths of a second, so the first drop is due 1.5 seconds after the reading
    // stored in lasttime.
    difference = 150;
    platform::gettime(&lasttime);

    setcolor(10);
    DrawFrames(*this);

    setcolor(15);
    OldScore = 0.0f;
    OldLines = 0.0f;
    std::snprintf(Score, sizeof(Score), "Score : %.0f", OldScore);
    std::snprintf(Lines, sizeof(Lines), "Lines : %.0f", OldLines);
    std::snprintf(Level, sizeof(Level), "Level : %i", static_cast<int>(PLevel));
    DrawTexts(*this);
    DrawLevelText(*this);
}

// Wipes the finished game from the screen and then zeroes its state. The falling piece stays empty
// until InitData deals a new one.
void CPlayer::Reset() {
    PieceX = 0;
    PieceY = 0;

    setcolor(0);
    DrawFrames(*this);

    for (int c = 0; c < MaxFieldX; c++) {
        for (int r = 0; r < MaxFieldY; r++) {
            PlayField.Field[c][r] = 0;
        }
    }
    PlayField.DrawField();

    // Erased while its cells still hold the shape; the loop below empties them.
    NextPiece.ErasePiece(PlayerX + 232, PlayerY + 80);
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            CurPiece.Piece[c][r] = 0;
            NextPiece.Piece[c][r] = 0;
        }
    }

    setcolor(0);
    DrawTexts(*this);
    DrawLevelText(*this);

    PlayField.Score = 0.0f;
    PlayField.NumLines = 0;
    PLevel = 1;
}

// The game is over once a locked piece has left a cell in the second row.
static bool SecondRowTaken(const CField& field) {
    // Only locked pieces are found here, as the falling one enters Field through AddPiece alone;
    // passing through row 1 does not end the game.
    for (int c = 0; c < MaxFieldX; c++) {
        if (field.Field[c][1] != 0) {
            return true;
        }
    }
    return false;
}

static bool Fits(const CPlayer& p) { return p.PlayField.CheckPiece(p.CurPiece, p.PieceX, p.PieceY) != 0; }

// Overwrites the waiting shape, so TakeNextShape must have taken it before.
static void DealNext(CPlayer& p) {
    p.NextPiece.ErasePiece(p.PlayerX + 232, p.PlayerY + 80);
    p.NextPiece.SetPiece(DealShape());
    p.NextPiece.DrawPiece(p.PlayerX + 232, p.PlayerY + 80);
}

// The next shape becomes the falling piece at the spawn position.
static void TakeNextShape(CPlayer& p) {
    // Only the shape's number is carried over, so the piece is set up afresh rather than copied
    // cell by cell.
    p.CurPiece.SetPiece(p.NextPiece.pcnum);
    p.PieceX = 4;
    p.PieceY = 0;
}

// PieceX already holds the new column when MoveAt is called, so the old one is worked out again:
// from column 4 with dx -1, PieceX is 3 and the old column 3 + 1 = 4. A blocked move restores
// PieceX and draws nothing.
static void Shift(CPlayer& p, int dx) {
    p.PieceX = static_cast<int16_t>(p.PieceX + dx);
    if (Fits(p)) {
        MoveAt(p.CurPiece, p.PieceX - dx, p.PieceY, p);
    } else {
        p.PieceX = static_cast<int16_t>(p.PieceX - dx);
    }
}

static void Turn(CPlayer& p, int direction) {
    // RotatePiece changes the piece in place, so this copy is what tells MoveAt which cells to
    // erase.
    const CPiece before = p.CurPiece;
    p.CurPiece.RotatePiece(direction);
    if (Fits(p)) {
        MoveAt(before, p.PieceX, p.PieceY, p);
    } else {
        // Turning the other way undoes a blocked turn; direction is 1 or 0, so ! gives the
        // opposite one.
        p.CurPiece.RotatePiece(!direction);
    }
}

// Returns 0 when the piece cannot stay where it is.
static int StepDown(CPlayer& p) {
    p.PieceY++;
    if (Fits(p)) {
        MoveAt(p.CurPiece, p.PieceX, p.PieceY - 1, p);
        return 1;
    }
    // Blocked below: back to the row it came from, where it locks if it still fits. It is already
    // drawn there, so locking needs no redraw.
    p.PieceY--;
    if (!Fits(p)) {
        return 0;
    }
    p.PlayField.AddPiece(p.CurPiece, p.PieceX, p.PieceY);
    platform::sound(platform::SoundLock);
    TakeNextShape(p);
    DrawAt(p.CurPiece, p, p.PieceX, p.PieceY);
    DealNext(p);
    return 1;
}

static int HardDrop(CPlayer& p) {
    // Erased at its starting row before PieceY changes, as the rows passed on the way down are
    // never drawn.
    EraseAt(p.CurPiece, p, p.PieceX, p.PieceY);
    // A piece with filled cells never fits below the floor; the bound only
    // keeps an empty piece from falling forever.
    while (p.PieceY <= MaxFieldY && Fits(p)) {
        p.PieceY++;
    }
    // The loop stops one row too far: a piece that fits down to row 15 leaves it with PieceY 16.
    // If it did not fit even at the start, the loop never ran and this puts it one row higher,
    // where the next test decides.
    p.PieceY--;
    if (!Fits(p)) {
        return 0;
    }
    p.PlayField.AddPiece(p.CurPiece, p.PieceX, p.PieceY);
    platform::sound(platform::SoundLock);
    // Must come before TakeNextShape, which replaces both the shape and the position of the piece
    // that landed.
    DrawAt(p.CurPiece, p, p.PieceX, p.PieceY);
    TakeNextShape(p);
    DrawAt(p.CurPiece, p, p.PieceX, p.PieceY);
    DealNext(p);
    return 1;
}

// What every call does while the game goes on.
static int Settle(CPlayer& p) {
    // CheckLines adds to a running total, so the difference gives the rows cleared by this call,
    // which choose the sound.
    const int before = p.PlayField.NumLines;
    p.PlayField.CheckLines();
    if (p.PlayField.NumLines > before) {
        platform::sound(platform::rows_sound(p.PlayField.NumLines - before));
    }
    // OldScore is a plain copy of the score last shown, so exact comparison of the floats works.
    // The line count and the level are refreshed only along with a changed score.
    if (p.PlayField.Score != p.OldScore) {
        p.UpdateText();
    }
    return 1;
}

// Keys 0 and 1 shift left and right, 2 steps down, 3 and 4 turn either way and 5 drops. Another
// value moves nothing but still settles the field. lasttime is left alone, so stepping down by key
// does not postpone the timed drop.
int CPlayer::UpdField(int keydown) {
    if (SecondRowTaken(PlayField)) {
        return 0;
    }
    switch (keydown) {
        case 0:
            Shift(*this, -1);
            break;
        case 1:
            Shift(*this, 1);
            break;
        case 2:
            if (!StepDown(*this)) {
                return 0;
            }
            break;
        case 3:
            Turn(*this, 1);
            break;
        case 4:
            Turn(*this, 0);
            break;
        case 5:
            if (!HardDrop(*this)) {
                return 0;
            }
            break;
        default:
            break;
    }
    return Settle(*this);
}

int CPlayer::UpdField() {
    if (SecondRowTaken(PlayField)) {
        return 0;
    }
    platform::time now;
    platform::gettime(&now);
    const bool due = ElapsedHundredths(lasttime, now) >= difference;
    if (due) {
        // The next interval counts from this moment, not from when the drop was due: with an
        // interval of 150, a call coming after 170 hundredths drops one row and the extra 20 are
        // forgotten.
        platform::gettime(&lasttime);
        PieceY++;
        if (Fits(*this)) {
            EraseAt(CurPiece, *this, PieceX, PieceY - 1);
            DrawAt(CurPiece, *this, PieceX, PieceY);
        } else {
            PieceY--;
            PlayField.AddPiece(CurPiece, PieceX, PieceY);
            platform::sound(platform::SoundLock);
            PlayField.DrawField();
            TakeNextShape(*this);
            // A blocked spawn position ends the game at once, before the new piece is drawn or
            // another shape is dealt.
            if (!Fits(*this)) {
                return 0;
            }
            DrawAt(CurPiece, *this, PieceX, PieceY);
            DealNext(*this);
        }
    }
    const int alive = Settle(*this);
    // Settling may have raised the level and shortened the interval.
    AnnounceDue(lasttime, due ? lasttime : now, difference);
    return alive;
}

// Also sets difference, so calling it is what changes the speed of the game.
int CPlayer::GetLevel() {
    // Rows cleared above which each level begins, and its drop interval.
    static const struct {
        int above;
        int level;
        int interval;
    } Levels[] = {
        {180, 11, 5}, {160, 10, 10}, {140, 9, 15}, {120, 8, 30}, {100, 7, 40},
        {80, 6, 60},  {65, 5, 70},   {50, 4, 90},  {35, 3, 110}, {20, 2, 130},
    };
    // The highest threshold comes first because the first match wins. The comparison is strict: 20
    // rows are still level 1 with 150 hundredths, and 21 give level 2 with 130.
    for (const auto& row : Levels) {
        if (PlayField.NumLines > row.above) {
            difference = static_cast<int16_t>(row.interval);
            return row.level;
        }
    }
    difference = 150;
    return 1;
}

void CPlayer::UpdateText() {
    // The falling piece is not part of the field's cells, so it is drawn again after the field.
    PlayField.DrawField();
    DrawAt(CurPiece, *this, PieceX, PieceY);

    // The old strings are erased before snprintf replaces them; afterwards their pixels could no
    // longer be matched. The level text below follows the same order.
    setcolor(0);
    DrawTexts(*this);
    OldScore = PlayField.Score;
    OldLines = static_cast<float>(PlayField.NumLines);
    std::snprintf(Score, sizeof(Score), "Score : %.0f", OldScore);
    std::snprintf(Lines, sizeof(Lines), "Lines : %.0f", OldLines);
    setcolor(15);
    DrawTexts(*this);

    if (GetLevel() != PLevel) {
        setcolor(0);
        DrawLevelText(*this);
        PLevel = static_cast<int16_t>(GetLevel());
        std::snprintf(Level, sizeof(Level), "Level : %i", static_cast<int>(PLevel));
        setcolor(15);
        DrawLevelText(*this);
        platform::sound(platform::SoundLevel);
    }
}

// The results log only ever grows, and only by whole games. Records that
// cannot be appended end the program, after telling the user why, on
// standard error and where a user without a terminal sees it too.
static void EndForResults(platform::AppendResult result, const std::string& reason) {
    // Any result other than AppendFailed lets the game go on; after a failure this function does
    // not return.
    if (result != platform::AppendFailed) {
        return;
    }
    closegraph();
    const std::string message = platform::full_path(ResultsFile) + ": " + reason;
    std::fprintf(stderr, "%s\n", message.c_str());
    platform::show_message_box("Brixel AI", message.c_str());
    std::exit(1);
}

void AppendResults(const std::string& records) {
    // EndForResults takes reason by reference, so it reads the text filled in by the call beside
    // it, whichever argument is evaluated first. A parameter taken by value could be copied while
    // still empty.
    std::string reason;
    EndForResults(platform::start_append(ResultsFile, records, &reason), reason);
}

void DelayAppendingResults(unsigned milliseconds) {
    std::string reason;
    EndForResults(platform::delay_appending(milliseconds, &reason), reason);
}

void FinishResults() {
    std::string reason;
    EndForResults(platform::finish_append(&reason), reason);
}

static const char* OutcomeSuffix(int outcome) {
    switch (outcome) {
        case 0:
            return " - Loser!";
        case 1:
            return " - Winner!";
        case 2:
            return " - Tie!";
        default:
            return "";
    }
}

// The five lines a player's results show, in the order of the record.
struct ResultLines {
    char text[5][100];
};

static ResultLines FormatResults(const CPlayer& p, const char* PlayerName, int outcome) {
    ResultLines lines;
    if (outcome != -1) {
        // A name too long for the buffer is cut so the verdict still shows.
        const char* suffix = OutcomeSuffix(outcome);
        // The limit for the name in bytes, less the terminator and the suffix: " - Winner!" has 10
        // characters, so 100 - 1 - 10 leaves 89.
        const int room = static_cast<int>(sizeof(lines.text[0])) - 1 - static_cast<int>(std::strlen(suffix));
        std::snprintf(lines.text[0], sizeof(lines.text[0]), "%.*s%s", room, PlayerName, suffix);
    } else {
        lines.text[0][0] = 0;
    }
    std::snprintf(lines.text[1], sizeof(lines.text[1]), "Total Lines : %i", static_cast<int>(p.PlayField.NumLines));
    std::snprintf(lines.text[2], sizeof(lines.text[2]), "Final Score : %.0f", p.PlayField.Score);
    std::snprintf(lines.text[3], sizeof(lines.text[3]), "Final Level : %i", static_cast<int>(p.PLevel));
    std::snprintf(lines.text[4], sizeof(lines.text[4]), "Pieces Placed : %i", static_cast<int>(p.PlayField.TotPieces));
    return lines;
}

// Without a verdict the name is written as passed, however long.
static const char* NameLine(const ResultLines& lines, const char* PlayerName, int outcome) {
    // The result points into lines or at PlayerName, so both must outlive its use.
    return outcome != -1 ? lines.text[0] : PlayerName;
}

// The leading newline puts a blank line before each record when the log already ends with a line
// break; the name and four figures follow, one to a line.
std::string CPlayer::ResultsRecord(const char* PlayerName, int outcome) const {
    const ResultLines lines = FormatResults(*this, PlayerName, outcome);
    std::string record = "\n";
    record += NameLine(lines, PlayerName, outcome);
    record += "\n";
    for (int i = 1; i < 5; i++) {
        record += lines.text[i];
        record += "\n";
    }
    return record;
}

std::string CPlayer::ResultsRecord(const char* PlayerName, int outcome, int AI) const {
    char level[100];
    std::snprintf(level, sizeof(level), "AI Level : %i ms\n", AI);
    return ResultsRecord(PlayerName, outcome) + level;
}

// Shows the same lines as the record, the name at y + 100 and the figures at y + 150 to y + 300 in
// steps of 50.
void CPlayer::PrintData(const char* PlayerName, int outcome) const {
    const ResultLines lines = FormatResults(*this, PlayerName, outcome);
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    const int x = PlayerX;
    const int y = PlayerY;
    outtextxy(x + 50, y + 100, NameLine(lines, PlayerName, outcome));
    for (int i = 1; i < 5; i++) {
        outtextxy(x + 80, y + 100 + 50 * i, lines.text[i]);
    }
    // The figures are written over the field's area.
    PlayField.ForgetScreen();
}
