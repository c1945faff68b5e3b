#include "picture_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device.h"

namespace platform {

int opening_scale(int asked, int usable_w, int usable_h) {
    if (usable_w <= 0 || usable_h <= 0) {
        return std::max(asked, 1);
    }
    // A usable area of 1920 x 1040 gives min(3, 2) = 2: asking for 3 opens at 2, asking for 1
    // stays at 1, and asking for 0 takes 2.
    const int fits = std::max(1, std::min(usable_w / ScreenWidth, usable_h / ScreenHeight));
    return asked > 0 ? std::min(asked, fits) : fits;
}

void PictureScale::fit(int window_w, int window_h) {
    window_w = std::max(window_w, 1);
    window_h = std::max(window_h, 1);
    int fit_w = window_w;
    int fit_h = window_w * 3 / 4;
    if (fit_h > window_h) {
        fit_h = window_h;
        fit_w = window_h * 4 / 3;
    }
    fit_w = std::max(fit_w, 1);
    fit_h = std::max(fit_h, 1);
    const int whole = std::min(window_w / ScreenWidth, window_h / ScreenHeight);
    // "Most of the window": at least four fifths of the largest 4:3 size.
    if (whole >= 1 && ScreenHeight * whole * 5 >= fit_h * 4) {
        mode_ = Whole;
        multiple_ = whole;
        whole_taps(ScreenWidth * whole, whole, &columns);
        whole_taps(ScreenHeight * whole, whole, &rows);
    } else if (fit_w >= ScreenWidth) {
        mode_ = SharpBilinear;
        multiple_ = 1;
        sharp_taps(fit_w, ScreenWidth, &columns);
        sharp_taps(fit_h, ScreenHeight, &rows);
    } else {
        mode_ = Smooth;
        multiple_ = 1;
        smooth_taps(fit_w, ScreenWidth, &columns);
        smooth_taps(fit_h, ScreenHeight, &rows);
    }
    left_ = (window_w - width()) / 2;
    top_ = (window_h - height()) / 2;
    part_ = {0, 0, ScreenWidth - 1, ScreenHeight - 1};
    index_reach(columns, ScreenWidth, &first_column, &last_column);
    index_reach(rows, ScreenHeight, &first_row, &last_row);
}

// Each axis on its own: the page sizes a part to whole device pixels, which
// may stretch one axis by a fraction of a pixel.
static PictureScale::Mode part_mode(int size, int source, int* multiple) {
    if (size % source == 0) {
        *multiple = size / source;
        return PictureScale::Whole;
    }
    return size > source ? PictureScale::SharpBilinear : PictureScale::Smooth;
}

void PictureScale::fit_part(const Area& part, int width, int height) {
    part_.x0 = std::max(0, std::min(part.x0, ScreenWidth - 1));
    part_.y0 = std::max(0, std::min(part.y0, ScreenHeight - 1));
    part_.x1 = std::max(part_.x0, std::min(part.x1, ScreenWidth - 1));
    part_.y1 = std::max(part_.y0, std::min(part.y1, ScreenHeight - 1));
    const int w = part_.x1 - part_.x0 + 1, h = part_.y1 - part_.y0 + 1;
    width = std::max(width, 1);
    height = std::max(height, 1);
    int mx = 1, my = 1;
    const Mode across = part_mode(width, w, &mx), down = part_mode(height, h, &my);
    mode_ = across == Whole && down == Whole && mx == my ? Whole : (width >= w ? SharpBilinear : Smooth);
    multiple_ = mode_ == Whole ? mx : 1;
    const auto taps_of = [this](Mode m, int size, int source, int multiple, std::vector<Taps>* taps) {
        if (m == Whole) {
            whole_taps(size, multiple, taps);
        } else if (m == SharpBilinear) {
            sharp_taps(size, source, taps);
        } else {
            smooth_taps(size, source, taps);
        }
    };
    taps_of(across, width, w, mx, &columns);
    taps_of(down, height, h, my, &rows);
    index_reach(columns, w, &first_column, &last_column);
    index_reach(rows, h, &first_row, &last_row);
    for (Taps& t : columns) {
        for (int k = 0; k < t.count; k++) {
            t.src[k] += part_.x0;
        }
    }
    for (Taps& t : rows) {
        for (int k = 0; k < t.count; k++) {
            t.src[k] += part_.y0;
        }
    }
    left_ = 0;
    top_ = 0;
}

void PictureScale::whole_taps(int size, int multiple, std::vector<Taps>* taps) {
    taps->assign(size, Taps());
    for (int i = 0; i < size; i++) {
        Taps& t = (*taps)[i];
        t.count = 1;
        t.src[0] = i / multiple;
        t.weight[0] = 256;
    }
}

// Nearest neighbour up to m = the next whole multiple, then a linear scale
// down from m * source to size: only a window pixel that straddles two
// grown pixels mixes them.
void PictureScale::sharp_taps(int size, int source, std::vector<Taps>* taps) {
    // One more than the multiple that fits, so the second step only ever shrinks: 640 to 1024
    // gives m = 2 and grown = 1280.
    const int m = size / source + 1;
    const int grown = m * source;
    taps->assign(size, Taps());
    for (int i = 0; i < size; i++) {
        // The centre of window pixel i, measured between centres of grown pixels. For 640 to 1024,
        // i = 1 gives u = 1.375, so g0 = 1, g1 = 2 and w1 = 96: screen pixels 0 and 1 mix 160 to
        // 96.
        const double u = std::max(0.0, (i + 0.5) * grown / size - 0.5);
        const int g0 = std::min(static_cast<int>(u), grown - 1);
        const int g1 = std::min(g0 + 1, grown - 1);
        const int w1 = static_cast<int>(std::lround((u - g0) * 256));
        Taps& t = (*taps)[i];
        t.src[0] = g0 / m;
        t.src[1] = g1 / m;
        if (t.src[0] == t.src[1] || w1 == 0) {
            t.count = 1;
            t.weight[0] = 256;
        } else if (w1 == 256) {
            // Rounding can hand the second pixel the full weight; a single tap then spares
            // paint_picture the mixing.
            t.count = 1;
            t.src[0] = t.src[1];
            t.weight[0] = 256;
        } else {
            t.count = 2;
            t.weight[0] = 256 - w1;
            t.weight[1] = w1;
        }
    }
}

// Each window pixel averages the screen pixels it covers, by how much of
// each it covers. A window below half size (a window manager that ignores
// the minimum) shows the nearest pixel instead.
void PictureScale::smooth_taps(int size, int source, std::vector<Taps>* taps) {
    taps->assign(size, Taps());
    const double span = static_cast<double>(source) / size;
    for (int i = 0; i < size; i++) {
        Taps& t = (*taps)[i];
        const double from = i * span;
        const double to = (i + 1) * span;
        // Beyond a span of 2 a window pixel can touch four screen pixels, more than Taps holds.
        if (span > 2.0) {
            t.count = 1;
            t.src[0] = std::min(static_cast<int>((from + to) / 2), source - 1);
            t.weight[0] = 256;
            continue;
        }
        t.count = 0;
        int used = 0;
        // For 640 to 480 the span is 1.333: window pixel 1 covers 1.333 to 2.667, two thirds each
        // of screen pixels 1 and 2, so each weighs 128.
        for (int j = static_cast<int>(from); j < to && j < source && t.count < 3; j++) {
            const double cover = std::min<double>(j + 1, to) - std::max<double>(j, from);
            const int w = static_cast<int>(std::lround(cover / span * 256));
            if (w <= 0) {
                continue;
            }
            t.src[t.count] = j;
            t.weight[t.count] = w;
            used += w;
            t.count++;
        }
        // The last tap absorbs the rounding error, so the weights still sum to 256 and the
        // brightness holds.
        t.weight[t.count - 1] += 256 - used;
    }
}

// Turns the taps around. Window pixels are visited in rising order, so the first visit to a screen
// pixel fixes its first and every visit moves its last.
void PictureScale::index_reach(const std::vector<Taps>& taps, int source, std::vector<int>* first,
                               std::vector<int>* last) {
    first->assign(source, -1);
    last->assign(source, -1);
    for (int i = 0; i < static_cast<int>(taps.size()); i++) {
        for (int k = 0; k < taps[i].count; k++) {
            const int s = taps[i].src[k];
            if ((*first)[s] < 0) {
                (*first)[s] = i;
            }
            (*last)[s] = i;
        }
    }
    // A screen pixel no window pixel shows (only when shrinking to below
    // half) borrows its neighbour's reach so that areas stay contiguous.
    for (int s = 1; s < source; s++) {
        if ((*first)[s] < 0) {
            (*first)[s] = (*last)[s] = (*last)[s - 1];
        }
    }
    // The forward pass cannot fill a gap that starts at screen pixel 0, so this one fills it from
    // the right.
    for (int s = source - 2; s >= 0; s--) {
        if ((*first)[s] < 0) {
            (*first)[s] = (*last)[s] = (*first)[s + 1];
        }
    }
}

void PictureScale::shown_area(int x0, int y0, int x1, int y1, int* wx0, int* wy0, int* wx1, int* wy1) const {
    *wx0 = first_column[x0 - part_.x0];
    *wx1 = last_column[x1 - part_.x0];
    *wy0 = first_row[y0 - part_.y0];
    *wy1 = last_row[y1 - part_.y0];
}

bool PictureScale::shown_part(const Area& a, int* wx0, int* wy0, int* wx1, int* wy1) const {
    const int x0 = std::max(a.x0, part_.x0), x1 = std::min(a.x1, part_.x1);
    const int y0 = std::max(a.y0, part_.y0), y1 = std::min(a.y1, part_.y1);
    if (x0 > x1 || y0 > y1) {
        return false;
    }
    shown_area(x0, y0, x1, y1, wx0, wy0, wx1, wy1);
    return true;
}

void PictureScale::paint(const uint8_t* screen, const uint32_t* colours, const Format& format, uint8_t* pixels,
                         int pitch, int wx0, int wy0, int wx1, int wy1) const {
    paint_picture(screen, colours, format, pixels + top_ * pitch + left_ * 4, pitch, wx0, wy0, wx1, wy1);
}

// Each screen pixel of the row as multiple_ window pixels of its colour, in
// `count` window rows `stride` pixels apart; the ends of the span may cut a
// screen pixel's run short.
void PictureScale::paint_whole_rows(const uint8_t* row, const uint32_t* plain, uint32_t* out, int stride, int count,
                                    int wx0, int wx1) const {
    const int m = multiple_;
    const int first = (wx0 + m - 1) / m;  // screen pixels whose whole run lies inside
    const int last = (wx1 + 1) / m - 1;
    if (m == 2 && count == 2 && first <= last) {
        // Both window pixels of a screen pixel in one store, on both rows.
        uint32_t* o = out + first * 2;
        uint32_t* below = o + stride;
        for (int x = first; x <= last; x++, o += 2, below += 2) {
            const uint64_t c = plain[row[x]] * 0x100000001ull;
            std::memcpy(o, &c, 8);
            std::memcpy(below, &c, 8);
        }
    } else {
        for (int wx = std::max(wx0, first * m); wx <= std::min(wx1, last * m + m - 1); wx++) {
            out[wx] = plain[row[wx / m]];
        }
        // A span inside one screen pixel's run has no whole run to copy.
        for (int k = 1; k < count && first <= last; k++) {
            std::copy(out + first * m, out + (last + 1) * m, out + k * stride + first * m);
        }
    }
    // The ends, where a run is cut short.
    for (int k = 0; k < count; k++) {
        uint32_t* o = out + k * stride;
        for (int wx = wx0; wx <= wx1 && wx < first * m; wx++) {
            o[wx] = plain[row[wx / m]];
        }
        for (int wx = std::max(wx0, (last + 1) * m); wx <= wx1; wx++) {
            o[wx] = plain[row[wx / m]];
        }
    }
}

void PictureScale::paint_picture(const uint8_t* screen, const uint32_t* colours, const Format& format, uint8_t* picture,
                                 int pitch, int wx0, int wy0, int wx1, int wy1) const {
    uint32_t plain[PaletteSize];
    for (int i = 0; i < PaletteSize; i++) {
        const uint32_t c = colours[i];
        plain[i] = ((c >> 16 & 0xFF) << format.r_shift) | ((c >> 8 & 0xFF) << format.g_shift) |
                   ((c & 0xFF) << format.b_shift) | format.opaque;
    }
    for (int wy = wy0; wy <= wy1; wy++) {
        const Taps& ty = rows[wy];
        uint32_t* out = reinterpret_cast<uint32_t*>(picture + wy * pitch);
        // A whole multiple repeats each row: every window row that shows
        // this screen row at once.
        if (mode_ == Whole) {
            int count = 1;
            while (wy + count <= wy1 && rows[wy + count].src[0] == ty.src[0]) {
                count++;
            }
            paint_whole_rows(screen + ty.src[0] * ScreenWidth + part_.x0, plain, out, pitch / 4, count, wx0, wx1);
            wy += count - 1;
            continue;
        }
        // A row made of one screen row, as the one above is: copy that.
        if (wy > wy0 && ty.count == 1 && rows[wy - 1].count == 1 && rows[wy - 1].src[0] == ty.src[0]) {
            const uint32_t* above = reinterpret_cast<const uint32_t*>(picture + (wy - 1) * pitch);
            std::copy(above + wx0, above + wx1 + 1, out + wx0);
            continue;
        }
        for (int wx = wx0; wx <= wx1; wx++) {
            const Taps& tx = columns[wx];
            if (tx.count == 1 && ty.count == 1) {
                out[wx] = plain[screen[ty.src[0] * ScreenWidth + tx.src[0]]];
                continue;
            }
            uint32_t r = 0, g = 0, b = 0;
            for (int j = 0; j < ty.count; j++) {
                const uint8_t* row = screen + ty.src[j] * ScreenWidth;
                for (int i = 0; i < tx.count; i++) {
                    const uint32_t w = static_cast<uint32_t>(ty.weight[j] * tx.weight[i]);
                    const uint32_t c = colours[row[tx.src[i]]];
                    r += (c >> 16 & 0xFF) * w;
                    g += (c >> 8 & 0xFF) * w;
                    b += (c & 0xFF) * w;
                }
            }
            out[wx] = ((r + 32768) >> 16 << format.r_shift) | ((g + 32768) >> 16 << format.g_shift) |
                      ((b + 32768) >> 16 << format.b_shift) | format.opaque;
        }
    }
}

}  // namespace platform
