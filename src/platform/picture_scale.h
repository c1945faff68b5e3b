// How the 640 x 480 picture maps onto a window of any size: where it lies
// (4:3 kept, centred on black) and, for each window column and row, which
// screen pixels it mixes and how much of each.
//
// A whole multiple keeps every pixel a sharp square whenever it fills most of
// the window. When it would leave the picture much smaller (1x on a
// 768-pixel-high screen), the picture is scaled "sharp bilinear": each pixel
// grows by the next whole multiple up and the result is scaled down
// smoothly, so pixels keep one size and only their edges blend. Below
// 640 x 480 the picture is scaled down smoothly, each window pixel the
// average of the screen pixels it covers.
#pragma once

#include <cstdint>
#include <vector>

#include "face.h"

namespace platform {

// The whole multiple of 640 x 480 a window opens at: the one asked for (0:
// none) if it fits a usable desktop area of usable_w x usable_h, else the
// largest that fits, and never less than 1. An area of 0 x 0 is unknown: the
// asked scale then stands.
int opening_scale(int asked, int usable_w, int usable_h);

class PictureScale {
public:
    enum Mode { Whole, SharpBilinear, Smooth };

    // Lays the picture out in a window of this size.
    void fit(int window_w, int window_h);
    // Lays a part of the picture out alone, filling width x height pixels
    // from the window's top-left, by the same rule: a whole multiple where
    // it is one, sharp bilinear growing, smooth shrinking.
    void fit_part(const Area& part, int width, int height);

    // The picture's place in the window, in window pixels.
    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return static_cast<int>(columns.size()); }
    int height() const { return static_cast<int>(rows.size()); }
    Mode mode() const { return mode_; }
    int multiple() const { return multiple_; }  // the whole multiple, when mode() is Whole

    // The window pixels (inclusive, relative to the picture) that show
    // anything of screen columns x0..x1 and rows y0..y1.
    void shown_area(int x0, int y0, int x1, int y1, int* wx0, int* wy0, int* wx1, int* wy1) const;
    // The same for any screen area, of which only what lies in the part
    // shown counts; false when none of it does.
    bool shown_part(const Area& a, int* wx0, int* wy0, int* wx1, int* wy1) const;
    // The part of the screen shown: the whole screen unless fit_part.
    const Area& part() const { return part_; }

    // Paints picture pixels wx0..wx1 x wy0..wy1 (relative to the picture)
    // of the 640 x 480 palette-index screen into 32-bit window pixels at
    // `pixels` (the window's top-left), `pitch` bytes a row. colours holds
    // the palette as 0xRRGGBB; the window's pixels are made by shifting each
    // channel into place and adding opaque.
    struct Format {
        int r_shift, g_shift, b_shift;
        uint32_t opaque;
    };
    void paint(const uint8_t* screen, const uint32_t* colours, const Format& format, uint8_t* pixels, int pitch,
               int wx0, int wy0, int wx1, int wy1) const;
    // The same into pixels that hold the picture alone, from its top-left
    // (the page's canvas, which the page places itself).
    void paint_picture(const uint8_t* screen, const uint32_t* colours, const Format& format, uint8_t* picture,
                       int pitch, int wx0, int wy0, int wx1, int wy1) const;

private:
    // Up to three screen pixels along one axis, weights summing to 256.
    struct Taps {
        int count;
        int src[3];
        int weight[3];
    };
    static void whole_taps(int size, int multiple, std::vector<Taps>* taps);
    static void sharp_taps(int size, int source, std::vector<Taps>* taps);
    static void smooth_taps(int size, int source, std::vector<Taps>* taps);
    static void index_reach(const std::vector<Taps>& taps, int source, std::vector<int>* first, std::vector<int>* last);
    void paint_whole_rows(const uint8_t* row, const uint32_t* plain, uint32_t* out, int stride, int count, int wx0,
                          int wx1) const;

    Mode mode_ = Whole;
    int multiple_ = 1;
    Area part_ = {0, 0, 639, 479};
    int left_ = 0;
    int top_ = 0;
    std::vector<Taps> columns, rows;
    // For each screen column (row) of the part: the first and last picture
    // column (row) that shows any of it.
    std::vector<int> first_column, last_column, first_row, last_row;
};

}  // namespace platform
