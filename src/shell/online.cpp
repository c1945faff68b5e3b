/*
 * Gets two players on different machines into one game, and shows the reason when that fails.
 * PlayOnline takes a server and room code from a waiting request or from the form; EnterRoom opens
 * the link, sends the first message and feeds the lines received to the match until the start line
 * comes. BeginOnlineGame then sets up screen, stream and clock, and PlayOnlineGame plays on with
 * the same OnlineRoom. ReplayOnlineGame opens no link before the game: it gives the match a room
 * line and a start line made here, in the order a server's would come.
 */
#include "shell/online.h"

#include <cstdio>
#include <vector>

#include "net/protocol.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/link.h"
#include "platform/settings.h"
#include "shell/gamescreen.h"
#include "shell/online_game.h"
#include "shell/padmaps.h"
#include "shell/replay.h"
#include "shell/screens.h"

namespace {

const int Escape = 27;
const int Backspace = 8;
const int Tab = 9;
const int Enter = 13;
const size_t LongestServer = 70;
const int TextX = 50;
const int LineWidth = 67;  // characters from TextX to the screen's edge

void DrawTitle() {
    setcolor(14);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    outtextxy(getmaxx() / 2 - 240, 20, "Play a friend online");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    setcolor(15);
}

// Lines of at most width characters, broken at spaces.
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    // at ends one past the text's size, so an empty text takes one pass and gives no line.
    while (at <= text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        // At width 10, "hello brave world" makes three lines, since "hello brave" would need 5 + 1
        // + 5 = 11.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // A word longer than a whole line, such as a long address, is cut: 25 characters at width
        // 10 give 10, 10 and 5.
        while (line.size() > width) {
            lines.push_back(line.substr(0, width));
            line.erase(0, width);
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// Returns the y below the last line so that the caller can go on from there: three lines from 200
// return 245.
int DrawWrapped(const std::string& text, int y) {
    for (const std::string& line : Wrapped(text, LineWidth)) {
        outtextxy(TextX, y, line.c_str());
        y += 15;
    }
    return y;
}

// The form: which line the keys go to, what each says, and what was wrong
// with the last try.
struct Form {
    int line;  // 0 the server, 1 the room code
    std::string server;
    std::string code;
    std::string problem;
};

void DrawForm(const Form& form) {
    clearviewport();
    DrawTitle();
    setcolor(form.line == 0 ? 10 : 15);
    outtextxy(TextX, 100, "The server's address:");
    setcolor(15);
    outtextxy(TextX, 120, ("> " + form.server + (form.line == 0 ? "_" : "")).c_str());
    setcolor(form.line == 1 ? 10 : 15);
    outtextxy(TextX, 170, "Your friend's room code, or nothing to open a room:");
    setcolor(15);
    outtextxy(TextX, 190, ("> " + form.code + (form.line == 1 ? "_" : "")).c_str());
    outtextxy(TextX, 250, "The address is the one the server gives, such as");
    outtextxy(TextX, 265, "ws://example.org:8080 or wss://example.org.");
    outtextxy(TextX, 295, "Enter         open a room, or join the friend's");
    outtextxy(TextX, 310, "Tab, Up, Down  the other line");
    outtextxy(TextX, 325, "Backspace     rub out");
    outtextxy(TextX, 340, "Esc           back to the menu");
    if (!form.problem.empty()) {
        setcolor(12);
        DrawWrapped(form.problem, 380);
        setcolor(15);
    }
}

// Whether the form can be sent as it is; otherwise why not.
bool FormReady(Form* form) {
    platform::LinkAddress address;
    std::string why;
    // The address is read only to see whether it can be; the form keeps the text. A failure also
    // moves the keys to the line at fault.
    if (!platform::read_link_address(form->server, &address, &why)) {
        form->problem = form->server.empty() ? "Type the server's address first." : why + ".";
        form->line = 0;
        return false;
    }
    // An empty code passes, since it asks for a new room.
    if (!form->code.empty() && !net::valid_code(form->code)) {
        form->problem = "A room code has 6 letters.";
        form->line = 1;
        return false;
    }
    return true;
}

// Asks for the server and the room code; false for the way back.
bool AskServerAndCode(std::string* server, std::string* code) {
    UsePadsForAnyKey();
    SetScreenOfKind(platform::ScreenOnline);
    Form form;
    form.line = server->empty() ? 0 : 1;
    form.server = *server;
    form.code = *code;
    int previous = -1;
    for (;;) {
        DrawForm(form);
        const int input = getch();
        const bool extended = previous == 0;
        previous = input;
        // Bound again on each pass, so that after Tab or an arrow the next byte edits the other
        // line.
        std::string& text = form.line == 0 ? form.server : form.code;
        // The second byte of a special key is not text: without this, F2 (0, then 60) would type
        // '<' into the address.
        if (extended) {
            if (input == 72 || input == 80) {
                form.line = 1 - form.line;
            }
            continue;
        }
        // previous is 0 by now, which marks the next byte as a second one.
        if (input == 0) {
            continue;
        }
        form.problem.clear();
        if (input == Escape) {
            clearviewport();
            return false;
        }
        if (input == Tab) {
            form.line = 1 - form.line;
        } else if (input == Backspace) {
            if (!text.empty()) {
                text.pop_back();
            }
        } else if (input == Enter) {
            if (FormReady(&form)) {
                *server = form.server;
                *code = form.code;
                clearviewport();
                return true;
            }
        } else if (form.line == 0 && input > ' ' && input <= '~' && text.size() < LongestServer) {
            text += static_cast<char>(input);
        } else if (form.line == 1 && text.size() < net::CodeLetters &&
                   ((input >= 'a' && input <= 'z') || (input >= 'A' && input <= 'Z'))) {
            text = net::code_as_typed(text + static_cast<char>(input));
        }
    }
}

// Before the game the player's own key to end a game leaves, as Esc does.
bool LeavesRoom(int input) { return input == Escape || SoloCommand(input) == EndTheGame; }

std::string LeaveKeys() {
    const int key = platform::current_settings().keys[platform::SideAlone][platform::KeyEndGame];
    // With Esc as the player's own end key, naming both would read "Esc or Esc".
    if (platform::matched_byte(key) == Escape) {
        return "Esc";
    }
    return platform::key_label(key) + " or Esc";
}

void DrawConnecting(const OnlineRoom& room, const std::string& code) {
    clearviewport();
    DrawTitle();
    const std::string doing = code.empty() ? "Opening a room on " : "Joining room " + code + " on ";
    DrawWrapped(doing + room.server + " ...", 150);
    outtextxy(TextX, 440, (LeaveKeys() + ": back to the menu").c_str());
}

void DrawWaitingRoom(const OnlineRoom& room) {
    clearviewport();
    DrawTitle();
    outtextxy(TextX, 110, "Your room's code:");
    setcolor(14);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    outtextxy(getmaxx() / 2 - 72, 140, room.match.code().c_str());
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    setcolor(15);
    int y = DrawWrapped(
        "Your friend joins with it: F4 in the menu of their game, or the room's link "
        "on the game's page. You are Player 1, on the left.",
        200);
    y = DrawWrapped("Server: " + room.server, y + 15);
    outtextxy(TextX, y + 30, "Waiting for your friend ...");
    outtextxy(TextX, 440, (LeaveKeys() + ": close the room and go back to the menu").c_str());
}

// The game's screen, its stream and its clock begin as "start" comes.
void BeginOnlineGame(OnlineRoom* room, const std::string& start) {
    net::Message m;
    std::string why;
    // The result goes unchecked because EnterRoom has already parsed this line and
    // ReplayOnlineGame formats its own. The stream needs the start reading before the match gets
    // the line.
    net::parse_message(start, &m, &why);
    SetUpOnlineScreen();
    // The seat comes from the match, so the match must have had its room line before this.
    StartOnlineStream(room->match.seat(), m.start);
    // PlayOnlineGame counts the game's hundredths from this reading.
    room->started = platform::clock_now();
    room->match.receive_line(start);
}

// Opens a room, or joins room `code`, and waits for the game's start, which
// sets up the game's screen; false, with the reason ("" when the player went
// back), when there is none.
bool EnterRoom(OnlineRoom* room, const std::string& code, std::string* why) {
    UsePadsForOneHuman();
    SetScreenOfKind(platform::ScreenOnline);
    DrawConnecting(*room, code);
    if (!platform::link_open(room->server, why)) {
        return false;
    }
    OnlineMatch& match = room->match;
    platform::link_send(code.empty() ? match.open_message() : match.join_message(code));
    for (;;) {
        platform::time reading;
        platform::gettime(&reading);
        // Without this wait the loop would spin while neither a key nor a frame comes.
        platform::nextdue(reading, 100);
        if (kbhit()) {
            const int input = getch();
            if (LeavesRoom(input)) {
                platform::link_close();
                // An empty reason tells PlayOnline that the player chose to leave, so it shows no
                // problem page.
                why->clear();
                return false;
            }
            continue;
        }
        // Read before the frames are taken: if the link closes during the loop below, that is
        // acted on only in the next pass, after the last frames have been read.
        const platform::LinkState state = platform::link_state();
        std::string frame;
        while (platform::link_receive(&frame)) {
            std::vector<std::string> lines;
            if (!net::split_frame(frame, &lines, why)) {
                platform::link_close();
                *why = "the server sent what is no message: " + *why;
                return false;
            }
            for (size_t i = 0; i < lines.size(); i++) {
                const std::string& line = lines[i];
                // The phase before the line, set against the phase after it, shows what the line
                // changed.
                const OnlineMatch::Phase before = match.phase();
                net::Message m;
                std::string unread;
                // The start line is caught before receive_line, because BeginOnlineGame must have
                // the screen and the stream ready when the match gets it.
                if (before == OnlineMatch::Waiting && net::parse_message(line, &m, &unread) && m.kind == net::Start) {
                    BeginOnlineGame(room, line);
                    // The rest is the game's, read (and kept) in its passes.
                    std::string rest;
                    // If the frame held the start line and then lines a and b, "a\nb\n" goes back
                    // to the link, and the game's first passes receive it as a frame.
                    for (size_t j = i + 1; j < lines.size(); j++) {
                        rest += lines[j] + "\n";
                    }
                    platform::link_unread(rest);
                    return true;
                }
                match.receive_line(line);
                if (match.phase() == OnlineMatch::Failed) {
                    platform::link_close();
                    *why = match.failure();
                    return false;
                }
                // This step from Asking to Waiting means that the server gave a room, so an
                // address that never answered is not remembered.
                if (before == OnlineMatch::Asking && match.phase() == OnlineMatch::Waiting) {
                    platform::remember_server(room->server);
                    // Seat 1 opened the room and needs its code to pass on; the other seat keeps
                    // the connecting screen until the start.
                    if (match.seat() == 1) {
                        std::printf("Room code: %s\n", match.code().c_str());
                        // Flushed so that the code comes out at once even when stdout is a pipe or
                        // a file, which is buffered in blocks.
                        std::fflush(stdout);
                        platform::show_room(room->server, match.code());
                        DrawWaitingRoom(*room);
                    }
                }
            }
        }
        if (state == platform::LinkClosed) {
            *why = platform::link_error();
            platform::link_close();
            return false;
        }
    }
}

}  // namespace

// The text is given without its full stop and may begin in lower case: "no answer" is shown as "No
// answer.".
void ShowOnlineProblem(const std::string& text) {
    clearviewport();
    DrawTitle();
    std::string sentence = text;
    if (!sentence.empty()) {
        sentence[0] = static_cast<char>(sentence[0] >= 'a' && sentence[0] <= 'z' ? sentence[0] - 32 : sentence[0]);
    }
    DrawWrapped(sentence + ".", 150);
    outtextxy(TextX, 440, "Press any key to go back to the menu");
    UsePadsForAnyKey();
    SetScreenAnyKey(platform::ScreenPage);
    // Bytes already waiting are dropped, so that a key pressed earlier cannot dismiss the page
    // unread.
    while (kbhit()) {
        getch();
    }
    getch();
    clearviewport();
}

void PlayOnline() {
    std::string server, code;
    const bool asked = platform::take_online_request(&server, &code);
    // A request that names no server still goes through the form, which starts with the remembered
    // server and whatever code the request gave.
    if (!asked || server.empty()) {
        if (server.empty()) {
            server = platform::remembered_server();
        }
        if (!AskServerAndCode(&server, &code)) {
            return;
        }
    }
    OnlineRoom room;
    room.server = server;
    room.started = 0;
    std::string why;
    const bool entered = EnterRoom(&room, net::code_as_typed(code), &why);
    // Taking the room back comes first on both ways out, whether the player left or the link
    // failed; only a failure has a reason to show.
    if (!entered) {
        platform::show_room("", "");
        if (!why.empty()) {
            std::fprintf(stderr, "brixel-ai: %s\n", why.c_str());
            ShowOnlineProblem(why);
        }
        clearviewport();
        return;
    }
    PlayOnlineGame(&room);
    platform::show_room("", "");
}

void ReplayOnlineGame(int seat, int start) {
    OnlineRoom room;
    room.server = "ws://replay";
    room.started = 0;
    // The room as the server gave it; its code and token go nowhere.
    net::Message r = net::make_message(net::Room);
    r.code = "REPLAY";
    r.seat = seat;
    r.token = std::string(net::TokenDigits, '0');
    // The match takes lines without their ending, as split_frame hands them over in EnterRoom, so
    // the last character of the formatted message is cut off. This line has to go in before the
    // start line, since it gives the match its seat.
    room.match.receive_line(net::format_message(r).substr(0, net::format_message(r).size() - 1));
    net::Message s = net::make_message(net::Start);
    s.start = start;
    const std::string line = net::format_message(s);
    BeginOnlineGame(&room, line.substr(0, line.size() - 1));
    PlayOnlineGame(&room);
    platform::show_room("", "");
}
