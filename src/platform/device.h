// The platform's own state: the frame buffer, the key byte queue, the drawing
// settings and the face (window or headless twin) that shows them.
// Game code never includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clock.h"
#include "face.h"
#include "link.h"
#include "settings.h"
#include "sound.h"

namespace platform {

enum { ScreenWidth = 640, ScreenHeight = 480, PaletteSize = 16 };

// The standard 16-colour palette as 0xRRGGBB.
extern const uint32_t Palette[PaletteSize];

// 640 x 480 palette indices. Writes outside the screen are dropped.
//
// It also remembers the picture a face last took, so that a face is given
// only the pixels whose colour differs from what it shows: drawing a pixel
// in its own colour, or over and back within one frame, changes nothing.
class FrameBuffer {
public:
    enum { TileSize = 16, TilesX = 640 / TileSize, TilesY = 480 / TileSize };

    FrameBuffer();
    void clear();
    void set(int x, int y, int color);
    // The same for the pixels x0 to x1 of row y, for the pixels y0 to y1
    // of column x, and for the rectangle between those corners (x0 <= x1,
    // y0 <= y1).
    void fill_row(int x0, int x1, int y, int color);
    void fill_column(int x, int y0, int y1, int color);
    void fill_rect(int x0, int y0, int x1, int y1, int color);
    int get(int x, int y) const;
    const uint8_t* pixels() const { return px; }
    // True when something was drawn since the last take (it may have been
    // drawn back as it was).
    bool drawn() const { return any_drawn; }
    // Rectangles covering every pixel that differs from the picture last
    // taken, in no particular order and none overlapping; the picture now
    // counts as taken.
    void take_changes(std::vector<Area>* changes);

private:
    struct Tile {
        bool drawn;
        int16_t x0, y0, x1, y1;
    };
    void mark(int x, int y);
    void mark_box(int x0, int y0, int x1, int y1);  // within one tile
    void mark_row(int x0, int x1, int y);
    bool settle_tile(int tx, int ty, Area* changed);

    uint8_t px[ScreenWidth * ScreenHeight];
    uint8_t shown[ScreenWidth * ScreenHeight];
    Tile tiles[TilesX * TilesY];
    // Which tiles of each row are drawn, a bit a tile: a take looks only
    // at those.
    uint64_t drawn_in_row[TilesY];
    bool any_drawn;
};

// Key bytes waiting to be read. When full, new bytes are dropped.
class KeyQueue {
public:
    enum { Capacity = 512 };
    KeyQueue();
    bool push(unsigned char byte);
    int pop();  // -1 when empty
    bool empty() const { return count == 0; }
    int size() const { return count; }
    void clear();

private:
    unsigned char bytes[Capacity];
    int head;
    int count;
};

// A face's connection to a room server (link.h). Its calls come from the
// game's thread; what it does on the network happens beside it.
class ServerLink {
public:
    virtual ~ServerLink() {}
    virtual void send(const std::string& frame) = 0;
    virtual bool receive(std::string* frame) = 0;
    virtual LinkState state() = 0;
    virtual std::string error() = 0;
    // Sends what is queued, then closes; the link is deleted right after.
    virtual void close() = 0;
    // True once for each time something came (a frame, a change of state)
    // since the last call.
    virtual bool take_news() = 0;
    // Readable while news waits, for a face's wait to watch; -1 for none.
    virtual int wake_fd() { return -1; }
};

// One face of the platform. The window and the headless twin both feed the
// same queue and show the same frame buffer.
class Host {
public:
    virtual ~Host() {}
    // Starts graphics; on failure fills error and returns false.
    virtual bool open(std::string* error) = 0;
    virtual void close() = 0;
    // Gathers input into the key queue and refreshes what is shown. When no
    // key byte is waiting, first waits for one, at most until the clock
    // (clock_hundredths) shows the hundredth `due`: the game has nothing to
    // do by time before then. Events for the face alone (a repaint, a pad
    // coming) are handled meanwhile and do not end the wait.
    virtual void poll_until(long long due) = 0;
    // Returns once a key byte is waiting.
    virtual void wait_for_key() = 0;
    // Keys pressed meanwhile stay waiting and do not end it.
    virtual void pause(unsigned milliseconds) = 0;
    // Local time of day in hundredths since the midnight before start-up;
    // grows past a day rather than wrapping, never runs backwards.
    virtual long long clock_hundredths() = 0;
    // One byte from the text console, for when graphics could not start.
    // End of input counts as a key.
    virtual int console_getch() = 0;
    // Makes files just written survive the program, where the face keeps
    // them somewhere of its own; on failure fills error and returns false.
    virtual bool persist_files(std::string* error) {
        (void)error;
        return true;
    }
    // The icon in device() changed; an open window shows it.
    virtual void icon_changed() {}
    // The settings in device() changed from was; the face follows what
    // it shows of them (the key repeat, fullscreen, the window's scale).
    virtual void settings_changed(const Settings& was) { (void)was; }
    // Sound was turned on or off (device().sound.on): a face opens its
    // sound device while on and closes it when off, as it does when it
    // opens and closes itself.
    virtual void sound_changed() {}
    // Plays the tune of event now; called only while sound is on.
    virtual void play_sound(SoundEvent event) { (void)event; }
    // The player's own event (sound.h), sound on or off: a face that can
    // shake the device does.
    virtual void feel_sound(SoundEvent event) { (void)event; }
    // The game said which screen shows (device().screen, face.h).
    virtual void screen_changed() {}
    // What the notes over the picture say changed beside the face's own
    // (an append began or stopped waiting for the log: records.h).
    virtual void notes_changed() {}
    // Holds the program as the face's own pause does (pause.h), until the
    // player is back; a face without one returns at once.
    virtual void hold() {}
    // The folder where finished games are kept as replays (replay.h); ""
    // keeps none.
    virtual std::string replay_folder() { return std::string(); }
    // A new connection to a room server, connecting already; null, with the
    // reason, on a face without a network.
    virtual ServerLink* connect(const LinkAddress& address, const std::string& ca_file, std::string* why) {
        (void)address;
        (void)ca_file;
        *why = "this face has no network";
        return nullptr;
    }
    // Where the face keeps the last server played on (link.h).
    virtual std::string remembered_server() { return std::string(); }
    virtual void remember_server(const std::string& address) { (void)address; }
    // The room just opened ("" once left), for the face to show (link.h).
    virtual void room_shown(const std::string& server, const std::string& code) {
        (void)server;
        (void)code;
    }
    // Makes a replay just kept there survive the program, where the face
    // keeps them somewhere of its own; on failure fills error.
    virtual bool persist_replay(const std::string& path, std::string* error) {
        (void)path;
        (void)error;
        return true;
    }
};

// What pads give (face.h). generation counts changes, so that held
// controls can let go of bytes that no longer apply.
struct PadMaps {
    PadMap side[2];
    bool two_sides;
    int generation;
};

// Settings from face.h, kept until a face uses them.
struct WindowSettings {
    bool fullscreen;
    int scale;          // 0: the largest whole multiple that fits
    int largest_scale;  // that multiple, as the open window found it; 0 unknown
    std::vector<uint32_t> icon;
    int icon_width;
    int icon_height;
};

// Sound as game code set it (sound.h).
struct SoundSettings {
    bool on;
    bool hushed;
    bool own;
};

// Bytes of an append that wait while another program holds the log's lock
// (records.h): the log stays open, to be locked and appended to.
struct WaitingAppend {
    int fd = -1;  // -1: nothing waits
    std::string path;
    std::string bytes;
};

struct Device {
    Device();
    FrameBuffer screen;
    KeyQueue keys;
    int color;
    int fill_color;
    int text_size;
    int result;
    bool graphics_open;
    std::string error;
    uint32_t random_state;
    WindowSettings window;
    PadMaps pads;
    ScreenParts screen_parts;  // the screen showing (face.h)
    Settings settings;
    // Once the settings file was read (the program's start, not a test's),
    // changes are remembered in it, at settings_path ("": nowhere to).
    bool settings_remembered;
    std::string settings_path;
    bool fullscreen_note_said;
    RepeatTiming desktop_repeat;  // as the face learnt it, for the settings' "auto"
    SoundSettings sound;
    std::string results_note;  // face.h: shown over the picture while not empty
    std::string online_note;   // face.h: the same, about the game online
    // The connection to a room server (link.h), the CA file wss:// trusts
    // beside the system's, and what the player asked for outside the game.
    ServerLink* link;
    // Lines of a frame the game gave back unread (link_unread), read first.
    std::string link_unread;
    std::string ca_file;
    bool online_asked;
    std::string asked_server;
    std::string asked_code;
    // When the game's next step falls due, in the host's clock, as the game
    // said since the last kbhit (due_set), and whether a key byte was read
    // since then.
    bool due_set;
    long long due;
    bool byte_read;
    WaitingAppend waiting;
    Host* host;        // the face in use; the window unless a test installed one
    Host* owned_host;  // created here when nothing was installed
    // While a game runs, the host that records or plays back its stream
    // (replay.h), in front of the face; before it, one armed to play back.
    Host* stream_host;
    bool stream_running;
    // While a game beside the face's runs on a clock of its own (clock.h),
    // that clock, and the face's game's random generator meanwhile.
    OwnClock* own_clock;
    uint32_t random_outside;
};

Device& device();
// Makes host the face for the next initgraph (nullptr: back to the window).
void install_host(Host* host);
// Back to the state of a freshly started program.
void reset_device();

Host* create_window_host();

// The local time of day now, in hundredths since midnight: where the real
// faces start their clocks.
long long local_hundredths_now();

}  // namespace platform
