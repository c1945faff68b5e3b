/*
 * Draws into a palette-index picture, works out which parts of it changed, queues key bytes and
 * holds the one Device that ties these to the faces. Drawing calls write px and widen a box of
 * touched pixels in each 16-pixel tile; take_changes later compares only those boxes with shown,
 * the picture last taken, and returns rectangles. The tile flags, the row bits and any_drawn must
 * stay in step, or a change is never looked at. reset_device first frees what the Device owns,
 * then lets set_defaults refill the fields.
 */
#include "device.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "key_repeat.h"

namespace platform {

// TilesX is 640 / 16 = 40, so the shift by a tile's column stays inside the 64-bit word.
static_assert(FrameBuffer::TilesX <= 64, "a row of tiles is one word of bits");

const uint32_t Palette[PaletteSize] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Both pictures start black, so the first take gives only what was drawn in another colour. The
// tile boxes stay unset: they are read only while drawn is true, and the mark that sets drawn
// fills them.
FrameBuffer::FrameBuffer() : any_drawn(false) {
    std::memset(px, 0, sizeof(px));
    std::memset(shown, 0, sizeof(shown));
    for (Tile& t : tiles) {
        t.drawn = false;
    }
    std::memset(drawn_in_row, 0, sizeof(drawn_in_row));
}

// The pixel must lie on the screen, as nothing is checked here. Pixel (35, 20) falls in tile
// column 2 of tile row 1: entry 1 * 40 + 2 = 42, bit 2 of drawn_in_row[1].
void FrameBuffer::mark(int x, int y) {
    Tile& t = tiles[(y / TileSize) * TilesX + x / TileSize];
    any_drawn = true;
    if (!t.drawn) {
        t.drawn = true;
        drawn_in_row[y / TileSize] |= 1ull << (x / TileSize);
        t.x0 = t.x1 = static_cast<int16_t>(x);
        t.y0 = t.y1 = static_cast<int16_t>(y);
        return;
    }
    t.x0 = std::min<int16_t>(t.x0, static_cast<int16_t>(x));
    t.x1 = std::max<int16_t>(t.x1, static_cast<int16_t>(x));
    t.y0 = std::min<int16_t>(t.y0, static_cast<int16_t>(y));
    t.y1 = std::max<int16_t>(t.y1, static_cast<int16_t>(y));
}

// The first corner alone picks the tile, so callers cut their shapes at tile borders first.
void FrameBuffer::mark_box(int x0, int y0, int x1, int y1) {
    Tile& t = tiles[(y0 / TileSize) * TilesX + x0 / TileSize];
    any_drawn = true;
    if (!t.drawn) {
        t.drawn = true;
        drawn_in_row[y0 / TileSize] |= 1ull << (x0 / TileSize);
        t.x0 = static_cast<int16_t>(x0);
        t.x1 = static_cast<int16_t>(x1);
        t.y0 = static_cast<int16_t>(y0);
        t.y1 = static_cast<int16_t>(y1);
        return;
    }
    t.x0 = std::min<int16_t>(t.x0, static_cast<int16_t>(x0));
    t.x1 = std::max<int16_t>(t.x1, static_cast<int16_t>(x1));
    t.y0 = std::min<int16_t>(t.y0, static_cast<int16_t>(y0));
    t.y1 = std::max<int16_t>(t.y1, static_cast<int16_t>(y1));
}

// Two marks a tile are enough, since its box covers what lies between. For x 10 to 40 they are 10
// and 15, 16 and 31, 32 and 40.
void FrameBuffer::mark_row(int x0, int x1, int y) {
    for (int tx = x0 / TileSize; tx <= x1 / TileSize; tx++) {
        mark(std::max(x0, tx * TileSize), y);
        mark(std::min(x1, tx * TileSize + TileSize - 1), y);
    }
}

// Only the pixels that were not black yet count as changed.
void FrameBuffer::clear() {
    for (int y = 0; y < ScreenHeight; y++) {
        uint8_t* row = px + y * ScreenWidth;
        int first = 0;
        while (first < ScreenWidth && row[first] == 0) {
            first++;
        }
        if (first == ScreenWidth) {
            continue;
        }
        int last = ScreenWidth - 1;
        // Needs no lower bound: the pixel at first is not black and stops it.
        while (row[last] == 0) {
            last--;
        }
        mark_row(first, last, y);
        std::memset(row + first, 0, last - first + 1);
    }
}

void FrameBuffer::set(int x, int y, int color) {
    if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) {
        return;
    }
    uint8_t& pixel = px[y * ScreenWidth + x];
    // Keeps the index inside the palette: 17 becomes 1.
    const uint8_t value = static_cast<uint8_t>(color & 15);
    if (pixel == value) {
        return;
    }
    pixel = value;
    mark(x, y);
}

void FrameBuffer::fill_row(int x0, int x1, int y, int color) { fill_rect(x0, y, x1, y, color); }

void FrameBuffer::fill_column(int x, int y0, int y1, int color) {
    if (x < 0 || x >= ScreenWidth) {
        return;
    }
    y0 = std::max(y0, 0);
    y1 = std::min(y1, ScreenHeight - 1);
    const uint8_t value = static_cast<uint8_t>(color & 15);
    for (int ty = y0; ty <= y1;) {
        // The last row of the tile holding ty, or y1 if that comes first: ty 20 gives 16 + 15 =
        // 31.
        const int ty1 = std::min(y1, (ty / TileSize) * TileSize + TileSize - 1);
        int cy0 = -1, cy1 = -1;
        for (int y = ty; y <= ty1; y++) {
            uint8_t& pixel = px[y * ScreenWidth + x];
            if (pixel != value) {
                pixel = value;
                cy0 = cy0 < 0 ? y : cy0;
                cy1 = y;
            }
        }
        if (cy0 >= 0) {
            mark_box(x, cy0, x, cy1);
        }
        ty = ty1 + 1;
    }
}

// A tile's row is at most 16 bytes: set, compared and copied in at most two
// overlapping words, which is what these spans cost most of the time.
static void set_short(uint8_t* p, int n, uint8_t value) {
    // The multiplication repeats the byte in all eight places of the word.
    const uint64_t v = 0x0101010101010101ull * value;
    // For n = 11 the words cover bytes 0 to 7 and 3 to 10. Above 16 a gap would stay between them,
    // so n must not exceed a tile's width.
    if (n >= 8) {
        std::memcpy(p, &v, 8);
        std::memcpy(p + n - 8, &v, 8);
    } else if (n >= 4) {
        const uint32_t w = static_cast<uint32_t>(v);
        std::memcpy(p, &w, 4);
        std::memcpy(p + n - 4, &w, 4);
    } else {
        // Covers 1 to 3 bytes without a branch: n = 3 writes 0, 1 and 2, n = 2 writes 0, 1 and 1.
        // n must be at least 1.
        p[0] = value;
        p[n / 2] = value;
        p[n - 1] = value;
    }
}

// Bytes that are equal already may be copied too.
static void copy_short(uint8_t* to, const uint8_t* from, int n) {
    if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
        return;
    }
    for (int i = 0; i < n; i++) {
        to[i] = from[i];
    }
}

static bool same_short(const uint8_t* a, const uint8_t* b, int n) {
    if (n >= 8) {
        uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&a1, a + n - 8, 8);
        std::memcpy(&b1, b + n - 8, 8);
        return a0 == b0 && a1 == b1;
    }
    for (int i = 0; i < n; i++) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// Tile by tile, only the pixels that change count as drawn.
void FrameBuffer::fill_rect(int x0, int y0, int x1, int y1, int color) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, ScreenWidth - 1);
    y1 = std::min(y1, ScreenHeight - 1);
    const uint8_t value = static_cast<uint8_t>(color & 15);
    for (int ty = y0; ty <= y1;) {
        const int ty1 = std::min(y1, (ty / TileSize) * TileSize + TileSize - 1);
        for (int tx = x0; tx <= x1;) {
            const int tx1 = std::min(x1, (tx / TileSize) * TileSize + TileSize - 1);
            // What changes in this tile's part, as one box.
            int cx0 = tx1 + 1, cx1 = tx - 1, cy0 = -1, cy1 = -1;
            for (int y = ty; y <= ty1; y++) {
                uint8_t* row = px + y * ScreenWidth;
                int first = tx;
                while (first <= tx1 && row[first] == value) {
                    first++;
                }
                if (first > tx1) {
                    continue;
                }
                int last = tx1;
                while (row[last] == value) {
                    last--;
                }
                // Pixels between first and last that had the colour already are written again,
                // which changes nothing.
                set_short(row + first, last - first + 1, value);
                cx0 = std::min(cx0, first);
                cx1 = std::max(cx1, last);
                cy0 = cy0 < 0 ? y : cy0;
                cy1 = y;
            }
            // cy0 is still -1 when the whole part had the colour already; the tile is then left
            // unmarked.
            if (cy0 >= 0) {
                mark_box(cx0, cy0, cx1, cy1);
            }
            tx = tx1 + 1;
        }
        ty = ty1 + 1;
    }
}

int FrameBuffer::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) {
        return 0;
    }
    return px[y * ScreenWidth + x];
}

// Narrows a drawn tile to the pixels that differ from the picture taken
// last, and takes them; false when none does.
bool FrameBuffer::settle_tile(int tx, int ty, Area* changed) {
    Tile& t = tiles[ty * TilesX + tx];
    t.drawn = false;
    // Starts inside out so that the first differing row sets every edge. A tile box from x 4 to 9
    // starts as x0 = 10, x1 = 3, and if no row differs x0 stays above x1, which the return reads
    // as no change.
    Area a = {t.x1 + 1, t.y1 + 1, t.x0 - 1, t.y0 - 1};
    const int width = t.x1 - t.x0 + 1;
    for (int y = t.y0; y <= t.y1; y++) {
        const uint8_t* now = px + y * ScreenWidth;
        uint8_t* was = shown + y * ScreenWidth;
        if (same_short(now + t.x0, was + t.x0, width)) {
            continue;
        }
        int first = t.x0;
        // Needs no bound, nor does the walk back from t.x1: same_short has just found a difference
        // within the width.
        while (now[first] == was[first]) {
            first++;
        }
        int last = t.x1;
        while (now[last] == was[last]) {
            last--;
        }
        copy_short(was + t.x0, now + t.x0, width);
        a.x0 = std::min(a.x0, first);
        a.x1 = std::max(a.x1, last);
        a.y0 = std::min(a.y0, y);
        a.y1 = std::max(a.y1, y);
    }
    *changed = a;
    return a.x0 <= a.x1;
}

// Both edges belong to the area, hence the + 1.
static int area_of(const Area& a) { return (a.x1 - a.x0 + 1) * (a.y1 - a.y0 + 1); }

static Area joined(const Area& a, const Area& b) {
    Area u;
    u.x0 = std::min(a.x0, b.x0);
    u.y0 = std::min(a.y0, b.y0);
    u.x1 = std::max(a.x1, b.x1);
    u.y1 = std::max(a.y1, b.y1);
    return u;
}

// Neighbouring tiles' changes that touch become one rectangle where that
// adds little unchanged area: a line of text or a cell outline that crosses
// tiles goes out whole, few rectangles for a whole new screen.
void FrameBuffer::take_changes(std::vector<Area>* changes) {
    changes->clear();
    if (!any_drawn) {
        return;
    }
    any_drawn = false;
    // Rows go from top to bottom, so a rectangle that could be lengthened is in the list before
    // the one below it is settled.
    for (int ty = 0; ty < TilesY; ty++) {
        if (drawn_in_row[ty] == 0) {
            continue;
        }
        const size_t row_start = changes->size();
        bool open = false;
        Area run = {0, 0, 0, 0};
        // Clearing the lowest set bit each turn visits the tiles from left to right: bits 1010
        // give column 1, then 3. The run can therefore only grow at its right edge.
        for (uint64_t left = drawn_in_row[ty]; left != 0; left &= left - 1) {
            const int tx = __builtin_ctzll(left);
            Area a;
            if (!settle_tile(tx, ty, &a)) {
                continue;
            }
            // Joins when the joined area is at most 5/4 of the two apart. Boxes of 16 x 10 and 16
            // x 8 within the same rows join, as 320 * 4 = 1280 is at most 288 * 5 = 1440; with 16
            // x 2 the limit is 192 * 5 = 960 and they stay apart.
            if (open && a.x0 == run.x1 + 1 && area_of(joined(run, a)) * 4 <= (area_of(run) + area_of(a)) * 5) {
                run = joined(run, a);
                continue;
            }
            if (open) {
                changes->push_back(run);
            }
            run = a;
            open = true;
        }
        drawn_in_row[ty] = 0;
        if (open) {
            changes->push_back(run);
        }
        // A rectangle that continues one reaching down to it with the same
        // columns lengthens that one.
        for (size_t i = row_start; i < changes->size();) {
            Area& below = (*changes)[i];
            bool merged = false;
            // Looks only at rectangles from earlier tile rows. One lengthened here can be
            // lengthened again by the next row, so a tall column ends as one rectangle.
            for (size_t j = 0; j < row_start; j++) {
                Area& above = (*changes)[j];
                if (above.x0 == below.x0 && above.x1 == below.x1 && above.y1 + 1 == below.y0) {
                    above.y1 = below.y1;
                    merged = true;
                    break;
                }
            }
            if (merged) {
                // The next rectangle moves into place i, so i stays. Erasing at row_start or later
                // leaves the earlier rows' indexes as they were.
                changes->erase(changes->begin() + static_cast<long>(i));
            } else {
                i++;
            }
        }
    }
}

KeyQueue::KeyQueue() : head(0), count(0) {}

bool KeyQueue::push(unsigned char byte) {
    if (count == Capacity) {
        return false;
    }
    // The bytes form a ring: with head 510 and count 3 the new byte goes to 513 % 512 = 1.
    bytes[(head + count) % Capacity] = byte;
    count++;
    return true;
}

// Returns an int so that a byte of 255 stays distinct from the -1 for empty.
int KeyQueue::pop() {
    if (count == 0) {
        return -1;
    }
    const int byte = bytes[head];
    head = (head + 1) % Capacity;
    count--;
    return byte;
}

void KeyQueue::clear() {
    head = 0;
    count = 0;
}

// Takes the Device as a parameter because the constructor calls it too, while device() is still
// building its static object. The host pointers are left to the callers.
static void set_defaults(Device& dev) {
    // Closed before the record is overwritten, which would lose the descriptor; bytes still
    // waiting are dropped. In a new Device fd is -1 and nothing is closed.
    if (dev.waiting.fd >= 0) {
        ::close(dev.waiting.fd);
    }
    dev.waiting = WaitingAppend();
    // Blackens px but leaves shown alone, so the next take still reports where the old picture has
    // to go.
    dev.screen.clear();
    dev.keys.clear();
    dev.color = 15;
    dev.fill_color = 15;
    dev.text_size = 0;
    dev.result = 0;
    dev.graphics_open = false;
    dev.error.clear();
    dev.random_state = 1;
    dev.window.fullscreen = false;
    dev.window.scale = 0;
    dev.window.largest_scale = 0;
    dev.window.icon.clear();
    dev.window.icon_width = 0;
    dev.window.icon_height = 0;
    dev.pads.side[0] = PadMap();
    dev.pads.side[1] = PadMap();
    dev.pads.two_sides = false;
    dev.pads.generation = 0;
    dev.settings = default_settings();
    dev.settings_remembered = false;
    dev.settings_path.clear();
    dev.fullscreen_note_said = false;
    dev.desktop_repeat.delay_ms = KeyRepeat::DefaultDelayMs;
    // Turns a rate into milliseconds between repeats, rounded down: 30 a second would give 33.
    dev.desktop_repeat.interval_ms = 1000 / KeyRepeat::DefaultPerSecond;
    dev.sound.on = false;
    dev.sound.hushed = false;
    dev.sound.own = true;
    dev.screen_parts = ScreenParts();
    dev.results_note.clear();
    dev.online_note.clear();
    // Only forgets the pointer; reset_device deletes the link before coming here.
    dev.link = nullptr;
    dev.ca_file.clear();
    dev.online_asked = false;
    dev.asked_server.clear();
    dev.asked_code.clear();
    dev.due_set = false;
    dev.due = 0;
    dev.byte_read = false;
    dev.own_clock = nullptr;
    dev.random_outside = 1;
}

Device::Device() : host(nullptr), owned_host(nullptr), stream_host(nullptr), stream_running(false) {
    set_defaults(*this);
}

// Built at the first call, so code that runs before main can use it too.
Device& device() {
    static Device dev;
    return dev;
}

// The host is borrowed: reset_device deletes owned_host but never host, so whoever installs one
// keeps ownership.
void install_host(Host* host) {
    Device& dev = device();
    dev.host = host;
}

void reset_device() {
    Device& dev = device();
    // Goes before the face, since it stands in front of it.
    delete dev.stream_host;
    dev.stream_host = nullptr;
    dev.stream_running = false;
    delete dev.link;
    dev.link = nullptr;
    if (dev.owned_host != nullptr) {
        // Has to be asked before set_defaults, which sets graphics_open to false.
        if (dev.graphics_open) {
            dev.owned_host->close();
        }
        delete dev.owned_host;
        dev.owned_host = nullptr;
    }
    set_defaults(dev);
    // May still point at the face just deleted, so it is cleared as well.
    dev.host = nullptr;
}

}  // namespace platform
