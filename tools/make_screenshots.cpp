// Makes the screenshots people see before they install the game: scripted
// sessions of the real game loops on the headless twin, saved at twice the
// screen's size as 16-colour PNGs. The sessions are fixed (clock, keys), so
// the pictures come out the same every time for the same game.
//
// Usage: make_screenshots OUTDIR   (run it in a scratch folder: the games
// append to Results.txt there)
// Writes menu.png, computer.png, friend.png, results.png, bests.png and
// settings.png.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "player/cplayer.h"
#include "playfield/cfield.h"
#include "playfield/cpiece.h"
#include "png_writer.h"
#include "shell/brixelai.h"
#include "shell/games.h"
#include "shell/menu.h"
#include "shell/settings_screen.h"

static const int Scale = 2;

// Where the pictures go, and whether every one was made.
class Pictures {
public:
    explicit Pictures(const std::string& dir) : dir(dir), ok(true) {}
    bool AllMade() const { return ok; }

    // Saves the screen as it is now; a black screen means the session went
    // wrong, so it counts as a failure.
    void Save(const platform::HeadlessTwin& twin, const char* name) {
        const int w = 640 * Scale, h = 480 * Scale;
        std::vector<uint8_t> px(static_cast<size_t>(w) * h);
        bool drawn = false;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const int c = twin.pixel(x / Scale, y / Scale);
                px[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(c);
                drawn = drawn || c != 0;
            }
        uint32_t palette[16];
        for (int i = 0; i < 16; i++)
            palette[i] = static_cast<uint32_t>(getrgb(i));
        const std::string path = dir + "/" + name;
        if (!drawn || !WritePalettePng(path, px.data(), w, h, palette, 16)) {
            std::fprintf(stderr, "make_screenshots: cannot make %s\n", path.c_str());
            ok = false;
        }
    }

private:
    const std::string dir;
    bool ok;
};

// The keys of one player: move left, move right, turn clockwise, drop.
struct PlayerKeys {
    std::string left, right, turn, drop;
};

static const PlayerKeys Solo = {std::string("\0K", 2), std::string("\0M", 2), "x", " "};
static const PlayerKeys FriendLeft = {"a", "d", "1", "x"};
static const PlayerKeys FriendRight = {std::string("\0K", 2), std::string("\0M", 2), "\\", " "};

// A human at the keys, as well as the computer plays: before each piece it
// reads its field and falling piece off the screen, rates the places with
// the computer's own rating, and then turns, steps and drops at a human
// pace. It never touches the computer opponent's target.
class ScriptedHuman {
public:
    ScriptedHuman(platform::HeadlessTwin& twin, const PlayerKeys& keys, int fieldX, int fieldY)
        : twin(twin), keys(keys), fieldX(fieldX), fieldY(fieldY), planner(5000, 5000) {}

    // Reads the screen and presses the keys for the piece falling now.
    void PlayPiece(long long think_ms) {
        if (!ReadScreen()) {
            return;
        }
        PosMove rating[NumMoves];
        RateMoves(planner, rating);
        const PosMove best = BestMove(rating);
        if (best.Rotation < 0) {
            return;
        }
        twin.keys("", think_ms);
        for (int i = 0; i < best.Rotation; i++)
            twin.keys(keys.turn, 110);
        const int steps = best.X - planner.PieceX;
        for (int i = 0; i < (steps < 0 ? -steps : steps); i++)
            twin.keys(steps < 0 ? keys.left : keys.right, 80);
        twin.keys(keys.drop, 140);
    }

private:
    int CellColor(int c, int r) const { return twin.pixel(fieldX + 16 * c + 8, fieldY + 20 * r + 10); }

    // The falling piece is the first shape, in its first orientation, found
    // whole in its own colour at the column pieces come in at, from the top.
    bool ReadScreen() {
        for (int y = 0; y < 6; y++)
            for (int n = 0; n < 7; n++) {
                const CPiece piece(n);
                if (!Shows(piece, 4, y)) {
                    continue;
                }
                for (int c = 0; c < MaxFieldX; c++)
                    for (int r = 0; r < MaxFieldY; r++)
                        planner.PlayField.Field[c][r] = static_cast<int16_t>(CellColor(c, r));
                for (int c = 0; c < 4; c++)
                    for (int r = 0; r < 4; r++)
                        if (piece.Piece[c][r] != 0) {
                            planner.PlayField.Field[4 + c][y + r] = 0;
                        }
                planner.CurPiece = piece;
                planner.PieceX = 4;
                planner.PieceY = static_cast<int16_t>(y);
                return true;
            }
        return false;
    }

    bool Shows(const CPiece& piece, int x, int y) const {
        for (int c = 0; c < 4; c++)
            for (int r = 0; r < 4; r++)
                if (piece.Piece[c][r] != 0 && (y + r >= MaxFieldY || CellColor(x + c, y + r) != piece.Piece[c][r])) {
                    return false;
                }
        return true;
    }

    platform::HeadlessTwin& twin;
    const PlayerKeys keys;
    const int fieldX, fieldY;
    CPlayer planner;  // off the screen: only its field and piece are used
};

static void Open(platform::HeadlessTwin& twin) {
    twin.set_time_of_day(20, 15, 0, 0);
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
}

static bool Close(platform::HeadlessTwin& twin, const char* session) {
    closegraph();
    if (twin.ran_dry() || !twin.script_done()) {
        std::fprintf(stderr, "make_screenshots: the %s session did not go as scripted\n", session);
        return false;
    }
    return true;
}

// The menu while the computer's demonstration has a stack going.
static bool MenuSession(Pictures& pictures) {
    platform::HeadlessTwin twin;
    Open(twin);
    twin.call([&] { pictures.Save(twin, "menu.png"); }, 75000);
    twin.keys("q", 10);
    menu();
    return Close(twin, "menu");
}

// The humans take turns, one piece each; a turn's keys go to the end of the
// script, and so does the next turn after them, then the rest of the session.
class Turns {
public:
    Turns(platform::HeadlessTwin& twin, std::vector<ScriptedHuman*> players, int count, long long think_ms,
          std::function<void()> rest)
        : twin(twin), players(players), count(count), think_ms(think_ms), rest(rest), done(0) {}

    void Next() {
        if (done == count) {
            rest();
            return;
        }
        players[done % players.size()]->PlayPiece(think_ms);
        done++;
        twin.call([this] { Next(); }, 10);
    }

private:
    platform::HeadlessTwin& twin;
    const std::vector<ScriptedHuman*> players;
    const int count;
    const long long think_ms;
    const std::function<void()> rest;
    int done;
};

// A game against the computer at the third pace, then its results.
static bool ComputerSession(Pictures& pictures) {
    platform::HeadlessTwin twin;
    Open(twin);
    ScriptedHuman human(twin, Solo, 20, 50);
    clearviewport();
    Turns turns(twin, {&human}, 26, 400, [&] {
        twin.call([&] { pictures.Save(twin, "computer.png"); }, 600);
        twin.keys("q", 10);
        twin.call([&] { pictures.Save(twin, "results.png"); }, 3000);
        twin.keys("\r", 10);
    });
    twin.keys("3", 500);
    twin.call([&] { turns.Next(); }, 10);
    PlayComputer();
    return Close(twin, "computer");
}

// Two players on one keyboard, taking turns at the keys.
static bool FriendSession(Pictures& pictures) {
    platform::HeadlessTwin twin;
    Open(twin);
    ScriptedHuman left(twin, FriendLeft, 20, 50);
    ScriptedHuman right(twin, FriendRight, 330, 50);
    clearviewport();
    Turns turns(twin, {&left, &right}, 28, 150, [&] {
        twin.call([&] { pictures.Save(twin, "friend.png"); }, 400);
        twin.keys("q", 10);
        twin.keys("\r", 3000);
    });
    twin.call([&] { turns.Next(); }, 500);
    PlayFriend();
    return Close(twin, "two-player");
}

// The settings screen just after drop (alone) was moved to j.
static bool SettingsSession(Pictures& pictures) {
    platform::HeadlessTwin twin;
    Open(twin);
    const std::string down("\0P", 2);
    twin.keys(down + down + down + down + down + "\r", 300);
    twin.keys("j", 600);
    twin.call([&] { pictures.Save(twin, "settings.png"); }, 300);
    twin.keys("\x1b", 10);
    SettingsScreen();
    return Close(twin, "settings");
}

// One record as the game writes it, figures that go together: rows cleared,
// a score of 100 to 250 a row, the level those rows reach.
static std::string MadeRecord(const char* name, int lines, int pace) {
    const int score = lines * (100 + std::rand() % 7 * 25);
    const int level = lines / 10 + 1 > 11 ? 11 : lines / 10 + 1;
    char text[300];
    std::snprintf(text, sizeof(text),
                  "\n%s\nTotal Lines : %d\nFinal Score : %d\nFinal Level : %d\nPieces Placed : %d\n", name, lines,
                  score, level, lines * 5 / 2 + 20 + std::rand() % 15);
    std::string record = text;
    if (pace >= 0) {
        std::snprintf(text, sizeof(text), "AI Level : %d ms\n", pace);
        record += text;
    }
    return record;
}

// F3 on the sessions' games and a season of earlier ones, a player
// getting better over time.
static bool BestsSession(Pictures& pictures) {
    std::srand(7);
    std::string log;
    const int paces[4] = {30, 20, 10, 5};
    for (int i = 0; i < 48; i++) {
        const int lines = 4 + i / 2 + std::rand() % 18;
        switch (std::rand() % 4) {
            case 0:
                log += MadeRecord("Player", lines, -1);
                break;
            case 1:
                log += MadeRecord("Player 1 - Winner!", lines, -1) + MadeRecord("Player 2 - Loser!", lines / 2, -1);
                break;
            default:
                log += MadeRecord("Player 1 - Loser!", lines, -1) +
                       MadeRecord("AI - Winner!", lines + 5, paces[std::rand() % 4]);
                break;
        }
    }
    FILE* f = std::fopen("Results.txt", "ab");
    if (f == nullptr || std::fwrite(log.data(), 1, log.size(), f) != log.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_screenshots: cannot write Results.txt\n");
        return false;
    }
    platform::HeadlessTwin twin;
    twin.set_time_of_day(20, 15, 0, 0);
    twin.keys(std::string("\0=", 2), 500);
    twin.call([&] { pictures.Save(twin, "bests.png"); }, 100);
    twin.keys(" ", 10);
    twin.keys("q", 100);
    BrixelMain();
    if (twin.ran_dry() || !twin.script_done()) {
        std::fprintf(stderr, "make_screenshots: the best results session did not go as scripted\n");
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    Pictures pictures(argv[1]);
    bool ok = MenuSession(pictures);
    ok = ComputerSession(pictures) && ok;
    ok = FriendSession(pictures) && ok;
    ok = BestsSession(pictures) && ok;
    ok = SettingsSession(pictures) && ok;
    return ok && pictures.AllMade() ? 0 : 1;
}
