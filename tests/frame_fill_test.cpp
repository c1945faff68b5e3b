// Rows, columns and rectangles filled at once change the frame buffer, and
// what a face is given of it, exactly as setting each pixel would.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/device.h"

namespace {

using platform::Area;
using platform::FrameBuffer;

bool SameAreas(const std::vector<Area>& a, const std::vector<Area>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].x0 != b[i].x0 || a[i].y0 != b[i].y0 || a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1)
            return false;
    return true;
}

TEST(FrameFill, FillsAsPixelByPixel) {
    // Two frame buffers: one filled at once, one pixel by pixel.
    std::unique_ptr<FrameBuffer> at_once(new FrameBuffer), by_pixel(new FrameBuffer);
    std::mt19937 random(11);
    std::vector<Area> a, b;
    for (int round = 0; round < 3000; round++) {
        SCOPED_TRACE(round);
        // Mostly small shapes in few colours, so that fills often meet
        // pixels of their own colour; some reach past the screen's edges.
        const int x0 = -20 + static_cast<int>(random() % 680);
        const int y0 = -20 + static_cast<int>(random() % 520);
        const int w = static_cast<int>(random() % (round % 7 == 0 ? 200 : 40));
        const int h = static_cast<int>(random() % (round % 5 == 0 ? 150 : 30));
        const int colour = static_cast<int>(random() % 4) + (round % 3 == 0 ? 16 : 0);  // 16 and up wrap
        switch (round % 3) {
            case 0:
                at_once->fill_rect(x0, y0, x0 + w, y0 + h, colour);
                for (int y = y0; y <= y0 + h; y++)
                    for (int x = x0; x <= x0 + w; x++)
                        by_pixel->set(x, y, colour);
                break;
            case 1:
                at_once->fill_row(x0, x0 + w, y0, colour);
                for (int x = x0; x <= x0 + w; x++)
                    by_pixel->set(x, y0, colour);
                break;
            default:
                at_once->fill_column(x0, y0, y0 + h, colour);
                for (int y = y0; y <= y0 + h; y++)
                    by_pixel->set(x0, y, colour);
                break;
        }
        ASSERT_EQ(at_once->drawn(), by_pixel->drawn());
        if (round % 4 == 3) {
            at_once->take_changes(&a);
            by_pixel->take_changes(&b);
            ASSERT_TRUE(SameAreas(a, b));
        }
        ASSERT_EQ(std::memcmp(at_once->pixels(), by_pixel->pixels(), platform::ScreenWidth * platform::ScreenHeight),
                  0);
    }
}

}  // namespace
