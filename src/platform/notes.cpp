#include "notes.h"

#include <algorithm>

#include "device.h"
#include "font.h"

namespace platform {

namespace {

const int LineGap = 2;  // font pixels between lines
const int Padding = 3;  // font pixels between the frame and the letters
const int Margin = 1;   // font pixels between the picture's edge and a box

// Breaks text at spaces into lines of at most width characters; a word
// longer than that is cut.
std::vector<std::string> wrap(const std::string& text, int width) {
    // width must be at least 1, or the cutting loop below would never shorten the word. With width
    // 4, "ab cdefgh" gives "ab", "cdef" and "gh".
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (static_cast<int>(word.size()) > width) {
            if (!line.empty()) {
                lines.push_back(line);
                line.clear();
            }
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        // Spaces in a row, or a word cut up exactly, leave nothing to add.
        if (word.empty()) {
            continue;
        }
        if (line.empty()) {
            line = word;
        } else if (static_cast<int>(line.size() + 1 + word.size()) <= width) {
            line += " " + word;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

NoteBox make_box(const std::string& text, int colour, int size, const PictureScale& picture) {
    NoteBox box;
    box.size = size;
    box.colour = colour;
    const int inset = (1 + Padding) * size;  // frame and padding, each side
    const int room = picture.width() - 2 * Margin * size - 2 * inset;
    box.lines = wrap(text, std::max(1, room / (8 * size)));
    int longest = 0;
    for (const std::string& line : box.lines) {
        longest = std::max(longest, static_cast<int>(line.size()));
    }
    const int count = static_cast<int>(box.lines.size());
    box.w = 2 * inset + longest * 8 * size;
    box.h = 2 * inset + count * 8 * size + (count - 1) * LineGap * size;
    box.x = picture.left() + (picture.width() - box.w) / 2;
    box.y = picture.top();
    return box;
}

}  // namespace

std::vector<NoteBox> lay_out_notes(const NoteState& state, const PictureScale& picture, int least_size) {
    const int size = std::max({1, picture.height() / ScreenHeight, std::min(least_size, picture.width() / (8 * 40))});
    std::vector<NoteBox> boxes;
    if (state.caps_lock) {
        NoteBox box = make_box(state.caps_lock_note.empty() ? CapsLockNote : state.caps_lock_note, 14, size, picture);
        box.y = picture.top() + Margin * size;
        boxes.push_back(box);
    }
    if (state.paused) {
        NoteBox box = make_box(state.by_touch ? TouchPausedNote : PausedNote, 15, size, picture);
        box.y = picture.top() + (picture.height() - box.h) / 2;
        if (!boxes.empty()) {
            // A picture too small for both in their places: below the other.
            box.y = std::max(box.y, boxes.back().y + boxes.back().h + Margin * size);
        }
        boxes.push_back(box);
    }
    // The game online's news, below the middle: the pause's place is above.
    if (!state.online.empty()) {
        NoteBox box = make_box(state.online, 11, size, picture);
        box.y = picture.top() + picture.height() * 2 / 3 - box.h / 2;
        if (!boxes.empty()) {
            box.y = std::max(box.y, boxes.back().y + boxes.back().h + Margin * size);
        }
        boxes.push_back(box);
    }
    // Along the bottom, clear of the figures the results show: the locked
    // log's note lowest, the best beaten above it; a picture too small for
    // them in their places puts them below the notes above.
    const int clear_of = boxes.empty() ? picture.top() : boxes.back().y + boxes.back().h + Margin * size;
    int bottom = picture.top() + picture.height() - Margin * size;
    if (state.log_locked) {
        NoteBox box = make_box(LogLockedNote, 14, size, picture);
        box.y = std::max(bottom - box.h, clear_of);
        bottom = box.y - Margin * size;
        boxes.push_back(box);
    }
    if (!state.results.empty()) {
        NoteBox box = make_box(state.results, 10, size, picture);
        box.y = std::max(bottom - box.h, clear_of);
        boxes.push_back(box);
    }
    return boxes;
}

void paint_note(const NoteBox& box, const PictureScale::Format& format, uint8_t* pixels, int pitch) {
    // Palette entries hold red, green and blue from the high byte down; the shifts move each to
    // where the format wants it.
    const auto pixel = [&](int colour) {
        const uint32_t rgb = Palette[colour];
        return format.opaque | (rgb >> 16 & 0xFF) << format.r_shift | (rgb >> 8 & 0xFF) << format.g_shift |
               (rgb & 0xFF) << format.b_shift;
    };
    const uint32_t black = pixel(0), ink = pixel(box.colour);
    const int k = box.size;
    for (int y = 0; y < box.h; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + y * pitch);
        // The frame is one font pixel thick, so k window pixels on each side.
        const bool edge_row = y < k || y >= box.h - k;
        for (int x = 0; x < box.w; x++) {
            row[x] = edge_row || x < k || x >= box.w - k ? ink : black;
        }
    }
    const int inset = (1 + Padding) * k;
    for (size_t i = 0; i < box.lines.size(); i++) {
        const int top = inset + static_cast<int>(i) * (8 + LineGap) * k;
        const std::string& line = box.lines[i];
        for (size_t c = 0; c < line.size(); c++) {
            const unsigned char* glyph = Font8x8[static_cast<unsigned char>(line[c])];
            const int left = inset + static_cast<int>(c) * 8 * k;
            for (int gy = 0; gy < 8 * k; gy++) {
                uint32_t* row = reinterpret_cast<uint32_t*>(pixels + (top + gy) * pitch) + left;
                const unsigned char bits = glyph[gy / k];
                for (int gx = 0; gx < 8 * k; gx++) {
                    // The top bit is the leftmost font pixel. Dividing by k repeats each one: at k
                    // = 2, gx 0 and 1 test 0x80, and 2 and 3 test 0x40.
                    if (bits & (0x80 >> (gx / k))) {
                        row[gx] = ink;
                    }
                }
            }
        }
    }
}

}  // namespace platform
