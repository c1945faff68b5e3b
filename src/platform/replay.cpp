#include "replay.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "device.h"
#include "folders.h"
#include "link.h"
#include "signals.h"

namespace platform {

namespace {

const int HundredthsPerDay = 24 * 360000;
// Played back, a pass the face could not keep up with by more than this
// holds the rest of the game back rather than rushing it.
const long long HoldUpHundredths = 10;
// Passes played back at once, in the hundredth they share, before the face
// is given a look at its events all the same.
const int QuickPasses = 64;
// Nothing changes on screen between two passes, and in play no pass waits
// for more than a drop interval (1.5 s): a longer wait (the game paused, the
// machine asleep) is played back this long.
const long long LongestWait = 200;

// In front of the face while a game runs: the game's clock is this one's.
// Everything else goes to the face: an operation a Host gains must be passed
// on here too.
class StreamHost : public Host {
public:
    StreamHost() : face(nullptr), clock(0) {}
    virtual bool playing_back() const = 0;

    bool open(std::string* error) override { return face->open(error); }
    void close() override { face->close(); }
    int console_getch() override { return face->console_getch(); }
    bool persist_files(std::string* error) override { return face->persist_files(error); }
    void icon_changed() override { face->icon_changed(); }
    void settings_changed(const Settings& was) override { face->settings_changed(was); }
    void sound_changed() override { face->sound_changed(); }
    void play_sound(SoundEvent event) override { face->play_sound(event); }
    // A replay shown is not the player's own game: nothing to feel.
    void feel_sound(SoundEvent event) override {
        if (!playing_back()) {
            face->feel_sound(event);
        }
    }
    void screen_changed() override { face->screen_changed(); }
    void notes_changed() override { face->notes_changed(); }
    void hold() override { face->hold(); }
    std::string replay_folder() override { return face->replay_folder(); }
    ServerLink* connect(const LinkAddress& address, const std::string& ca_file, std::string* why) override {
        return face->connect(address, ca_file, why);
    }
    std::string remembered_server() override { return face->remembered_server(); }
    void remember_server(const std::string& address) override { face->remember_server(address); }
    void room_shown(const std::string& server, const std::string& code) override { face->room_shown(server, code); }
    bool persist_replay(const std::string& path, std::string* error) override {
        return face->persist_replay(path, error);
    }
    long long clock_hundredths() override { return clock; }
    virtual void link_frame(const std::string& frame) { (void)frame; }
    virtual void link_state(int state) { (void)state; }

    Host* face;

protected:
    long long clock;
};

// The bytes the face has brought, in the order the game will read them.
std::vector<int> waiting_bytes() {
    KeyQueue& keys = device().keys;
    std::vector<int> bytes;
    while (!keys.empty()) {
        bytes.push_back(keys.pop());
    }
    for (int b : bytes) {
        keys.push(static_cast<unsigned char>(b));
    }
    return bytes;
}

class Recorder : public StreamHost {
public:
    Recorder(Host* f, const StreamGame& game) : start(0), last_quiet(-1), too_long(false), waited(false) {
        face = f;
        clock = start = f->clock_hundredths();
        stream.game = game;
        stream.start = static_cast<int>(start % HundredthsPerDay);
        // Bytes typed ahead are read in the first passes, at the start.
        for (int b : waiting_bytes()) {
            add(StreamEvent::Key, 0, start, b);
        }
    }
    bool playing_back() const override { return false; }

    void poll_until(long long due) override {
        const long long predicted = std::max(clock, due);
        face->poll_until(due);
        clock = std::max(clock, face->clock_hundredths());
        note_pass(predicted);
    }
    // A game loop neither waits for a key nor pauses while it runs; one that
    // did could not be played back.
    void wait_for_key() override {
        face->wait_for_key();
        clock = std::max(clock, face->clock_hundredths());
        waited = true;
    }
    void pause(unsigned milliseconds) override {
        face->pause(milliseconds);
        clock = std::max(clock, face->clock_hundredths());
        waited = true;
    }

    void link_frame(const std::string& frame) override {
        size_t from = 0;
        while (from < frame.size()) {
            size_t end = frame.find('\n', from);
            if (end == std::string::npos) {
                end = frame.size();
            }
            if (end > from && stream.link.size() < MaxStreamEvents) {
                LinkLine l;
                l.kind = LinkLine::Received;
                l.at = static_cast<int>(clock - start);
                l.state = 0;
                l.text = frame.substr(from, std::min<size_t>(end - from, MaxLinkLineBytes));
                l.after = static_cast<int>(stream.events.size());
                stream.link.push_back(l);
            }
            from = end + 1;
        }
    }
    void link_state(int state) override {
        if (state == last_state || stream.link.size() >= MaxStreamEvents) {
            return;
        }
        last_state = state;
        LinkLine l;
        l.kind = LinkLine::State;
        l.at = static_cast<int>(clock - start);
        l.state = state;
        l.after = static_cast<int>(stream.events.size());
        stream.link.push_back(l);
    }

    StreamEnd finish(KeyStream* recorded, std::string* why) {
        // Bytes the game never read (it ended first) are not part of it.
        for (int unread = device().keys.size(); unread > 0 && !stream.events.empty(); unread--) {
            if (stream.events.back().kind != StreamEvent::Key) {
                break;
            }
            stream.events.pop_back();
        }
        for (LinkLine& l : stream.link) {
            l.after = std::min(l.after, static_cast<int>(stream.events.size()));
        }
        stream.end = static_cast<int>(std::min<long long>(clock - start, MaxStreamHundredths));
        if (too_long || clock - start > MaxStreamHundredths) {
            *why = "the game was longer than a replay holds";
            return Unrecorded;
        }
        if (waited) {
            *why = "the game waited outside its loop";
            return Unrecorded;
        }
        *recorded = std::move(stream);
        return Recorded;
    }

private:
    void add(char kind, long long due, long long at, int byte) {
        if (at - start > MaxStreamHundredths || stream.events.size() >= MaxStreamEvents) {
            too_long = true;
            return;
        }
        StreamEvent e;
        e.kind = kind;
        e.at = static_cast<int>(at - start);
        e.due = static_cast<int>(std::max(0LL, due - start));
        e.byte = byte;
        stream.events.push_back(e);
    }

    // The pass that polled, due at `predicted`, came at `clock`; it reads the
    // first byte the face brought, the passes after it one byte each.
    void note_pass(long long predicted) {
        const std::vector<int> bytes = waiting_bytes();
        if (bytes.empty()) {
            if (clock != predicted) {
                add(StreamEvent::Late, predicted, clock, 0);
            }
            last_quiet = clock;
            return;
        }
        if (clock > predicted) {
            add(StreamEvent::Late, predicted, clock, 0);
        } else if (clock == last_quiet) {
            add(StreamEvent::Quiet, 0, clock, 0);
        }
        for (int b : bytes) {
            add(StreamEvent::Key, 0, clock, b);
        }
        last_quiet = -1;
    }

    KeyStream stream;
    long long start;
    // The clock of the last pass without a key since the last event, or -1.
    long long last_quiet;
    // A game begins with its link open, if it has one.
    int last_state = LinkOpen;
    bool too_long;
    bool waited;
};

class Player : public StreamHost {
public:
    Player(const KeyStream& s, const std::string& n)
        : stream(s), name(n), base(s.start), next(0), face_start(0), held(0), quick(0) {}
    bool playing_back() const override { return true; }

    void begin(Host* f) {
        face = f;
        clock = base;
        face_start = f->clock_hundredths();
    }

    void poll_until(long long due) override {
        const long long predicted = std::max(clock, due);
        long long at = predicted;
        int byte = -1;
        const StreamEvent* e = next_event();
        if (e != nullptr && e->kind == StreamEvent::Late && base + e->due <= predicted) {
            if (base + e->due < predicted) {
                astray(predicted);
            }
            at = base + e->at;
            next++;
            e = next_event();
        }
        if (e != nullptr && e->kind != StreamEvent::Late && base + e->at <= at) {
            at = base + e->at;
            byte = e->kind == StreamEvent::Key ? e->byte : -1;
            next++;
        }
        if (at < clock || at > base + stream.end) {
            astray(at);
        }
        keep_pace(at);
        clock = at;
        if (byte >= 0) {
            device().keys.push(static_cast<unsigned char>(byte));
        }
    }
    void wait_for_key() override {
        face->wait_for_key();
        take_players_keys();
    }
    void pause(unsigned milliseconds) override {
        face->pause(milliseconds);
        take_players_keys();
    }

    void finish() {
        if (next != stream.events.size() || clock != base + stream.end) {
            astray(clock);
        }
    }

    // A link line is the pass's that has read the events before it.
    bool link_line_due() const {
        return next_link < stream.link.size() && base + stream.link[next_link].at <= clock &&
               static_cast<size_t>(stream.link[next_link].after) <= next;
    }

    // The frame of the lines received in this pass, or false for none.
    bool link_frame_now(std::string* frame) {
        frame->clear();
        while (link_line_due()) {
            const LinkLine& l = stream.link[next_link];
            if (l.kind == LinkLine::State) {
                if (!frame->empty()) {
                    break;
                }
                state = l.state;
            } else {
                *frame += l.text + "\n";
            }
            next_link++;
        }
        return !frame->empty();
    }
    int link_state_now() {
        // A change of state comes after the frames before it.
        while (link_line_due() && stream.link[next_link].kind == LinkLine::State) {
            state = stream.link[next_link].state;
            next_link++;
        }
        return state;
    }

private:
    const StreamEvent* next_event() const { return next < stream.events.size() ? &stream.events[next] : nullptr; }

    // Waits until the face's clock shows the game's `at` at the game's own
    // speed, taking the player's keys meanwhile.
    void keep_pace(long long at) {
        if (at - clock > LongestWait) {
            held -= at - clock - LongestWait;
        }
        long long target = face_start + (at - base) + held;
        if (face->clock_hundredths() >= target && quick < QuickPasses) {
            quick++;
            return;
        }
        quick = 0;
        do {
            face->poll_until(target);
            take_players_keys();
            target = face_start + (at - base) + held;
        } while (face->clock_hundredths() < target);
        const long long late = face->clock_hundredths() - target;
        if (late > HoldUpHundredths) {
            held += late;
        }
    }

    void take_players_keys() {
        KeyQueue& keys = device().keys;
        while (!keys.empty()) {
            const int b = keys.pop();
            if (b == ' ') {
                const long long before = face->clock_hundredths();
                face->hold();
                held += face->clock_hundredths() - before;
                keys.clear();
            } else if (b == 'q') {
                leave(0, std::string());
            }
        }
    }

    void astray(long long at) {
        char when[32];
        const long long h = std::max(0LL, at - base);
        std::snprintf(when, sizeof(when), "%lld.%02lld s", h / 100, h % 100);
        leave(1, "brixel-ai: " + name + ": the game went another way than its replay at " + when +
                     " (a replay of another build of the game?)\n");
    }

    void leave(int status, const std::string& message) {
        face->close();
        std::fputs(message.c_str(), stderr);
        std::exit(status);
    }

    KeyStream stream;
    std::string name;
    long long base;
    size_t next;
    size_t next_link = 0;
    int state = LinkOpen;
    long long face_start;
    long long held;
    int quick;
};

// Says what could not be done with which file, and why (an errno value, or
// 0 when `why` says it).
bool failed(std::string* error, const char* what, const std::string& path, int err, const char* why = "") {
    *error = what;
    *error += path;
    *error += err != 0 ? ": " : why;
    *error += err != 0 ? std::strerror(err) : "";
    return false;
}

// Makes the folder and those above it that are missing, for the user alone.
bool make_folders(const std::string& path, std::string* error) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return failed(error, "cannot make ", part, errno);
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return failed(error, "", path, 0, " is not a folder");
    }
    return true;
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// YYYYMMDD-HHMMSS-MODE.replay, the names this folder's replays have.
std::string replay_name(time_t when, const std::string& mode) {
    struct tm local;
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S-", &local);
    return stamp + mode + ".replay";
}

bool is_replay_name(const std::string& name) {
    const std::string tail = ".replay";
    if (name.size() < 16 + 1 + tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    for (size_t i = 0; i < 16; i++) {
        const char c = name[i];
        const bool ok = (i == 8 || i == 15) ? c == '-' : (c >= '0' && c <= '9');
        if (!ok) {
            return false;
        }
    }
    for (size_t i = 16; i < name.size() - tail.size(); i++) {
        if (name[i] < 'a' || name[i] > 'z') {
            return false;
        }
    }
    return true;
}

// Gives the written file its name: the first of the game's date and time
// and the seconds after it that no replay has yet.
bool give_name(const std::string& folder, const std::string& temp, const std::string& mode, std::string* path,
               std::string* error) {
    const time_t now = std::time(nullptr);
    for (int later = 0; later < 1000; later++) {
        const std::string wanted = folder + "/" + replay_name(now + later, mode);
        if (link(temp.c_str(), wanted.c_str()) == 0) {
            *path = wanted;
            return true;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A file system without hard links (the page's answers EMLINK): the
        // name is taken once free.
        if ((errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EMLINK) &&
            access(wanted.c_str(), F_OK) != 0 && errno == ENOENT) {
            if (rename(temp.c_str(), wanted.c_str()) == 0) {
                *path = wanted;
                return true;
            }
        }
        return failed(error, "cannot name ", wanted, errno);
    }
    return failed(error, "every name for it is taken in ", folder, 0);
}

// Removes the oldest replays (by name, which is their date) beyond the
// kept number; other files are left alone.
bool remove_oldest(const std::string& folder, std::string* error) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return failed(error, "cannot list ", folder, errno);
    }
    std::vector<std::string> names;
    for (dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        struct stat st;
        const std::string name = entry->d_name;
        if (is_replay_name(name) && lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            names.push_back(name);
        }
    }
    closedir(dir);
    while (names.size() > KeptReplays) {
        size_t oldest = 0;
        for (size_t i = 1; i < names.size(); i++) {
            if (names[i] < names[oldest]) {
                oldest = i;
            }
        }
        const std::string path = folder + "/" + names[oldest];
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            return failed(error, "cannot remove the old replay ", path, errno);
        }
        names.erase(names.begin() + static_cast<long>(oldest));
    }
    return true;
}

}  // namespace

void begin_stream(const StreamGame& game) {
    Device& dev = device();
    if (dev.stream_running || dev.host == nullptr || !dev.graphics_open) {
        return;
    }
    StreamHost* host = static_cast<StreamHost*>(dev.stream_host);
    if (host != nullptr) {
        static_cast<Player*>(host)->begin(dev.host);
    } else {
        host = new Recorder(dev.host, game);
        dev.stream_host = host;
    }
    dev.host = host;
    dev.stream_running = true;
    // The game's first pass looks at once, however the screen before it
    // left the keyboard.
    dev.byte_read = true;
    dev.due_set = false;
}

StreamEnd end_stream(KeyStream* recorded, std::string* why) {
    Device& dev = device();
    if (!dev.stream_running) {
        return NoStream;
    }
    StreamHost* host = static_cast<StreamHost*>(dev.stream_host);
    StreamEnd end = PlayedBack;
    if (host->playing_back()) {
        static_cast<Player*>(host)->finish();
    } else {
        end = static_cast<Recorder*>(host)->finish(recorded, why);
    }
    dev.host = host->face;
    dev.stream_running = false;
    dev.stream_host = nullptr;
    delete host;
    return end;
}

void play_back_next(const KeyStream& stream, const std::string& name) {
    Device& dev = device();
    if (dev.stream_running) {
        return;
    }
    delete dev.stream_host;
    dev.stream_host = new Player(stream, name);
}

std::string desktop_replay_folder() {
    const std::string folder = user_folder("XDG_DATA_HOME", ".local/share");
    return folder.empty() ? folder : folder + "/replays";
}

bool keep_replay(const KeyStream& stream, std::string* path, std::string* error) {
    path->clear();
    Device& dev = device();
    const std::string folder = dev.host != nullptr ? dev.host->replay_folder() : std::string();
    if (folder.empty()) {
        return true;
    }
    if (folder[0] != '/') {
        return failed(error, "the folder for replays is not a full path: ", folder, 0);
    }
    if (!make_folders(folder, error)) {
        return false;
    }
    // Written whole under a name of its own first, so that no replay is ever
    // seen half written.
    EndingSignalsHeld held;
    std::string temp = folder + "/.new-replay-XXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
        return failed(error, "cannot write in ", folder, errno);
    }
    const bool written = write_all(fd, stream_text(stream));
    const int write_errno = errno;
    const bool closed = ::close(fd) == 0;
    bool kept = false;
    if (!written || !closed) {
        failed(error, "cannot write ", temp, !written ? write_errno : errno);
    } else {
        kept = give_name(folder, temp, stream.game.mode, path, error);
    }
    unlink(temp.c_str());
    return kept && remove_oldest(folder, error) && dev.host->persist_replay(*path, error);
}

namespace {

StreamHost* running_stream() {
    Device& dev = device();
    return dev.stream_running ? static_cast<StreamHost*>(dev.stream_host) : nullptr;
}

}  // namespace

bool link_played_back() {
    StreamHost* host = running_stream();
    return host != nullptr && host->playing_back();
}

bool played_link_frame(std::string* frame) { return static_cast<Player*>(running_stream())->link_frame_now(frame); }

int played_link_state() { return static_cast<Player*>(running_stream())->link_state_now(); }

void note_link_frame(const std::string& frame) {
    StreamHost* host = running_stream();
    if (host != nullptr) {
        host->link_frame(frame);
    }
}

void note_link_state(int state) {
    StreamHost* host = running_stream();
    if (host != nullptr) {
        host->link_state(state);
    }
}

bool recording_game() {
    const Device& dev = device();
    return dev.stream_running && !static_cast<const StreamHost*>(dev.stream_host)->playing_back();
}

}  // namespace platform
