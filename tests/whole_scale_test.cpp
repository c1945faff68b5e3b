// A picture grown by a whole multiple, painted over any span of window
// columns, even one that cuts a screen pixel's run short, shows there what
// painting the whole picture shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "platform/picture_scale.h"

namespace {

using platform::PictureScale;

TEST(WholeScale, AnySpanPaintsAsTheWholePicture) {
    const PictureScale::Format rgb = {16, 8, 0, 0xFF000000u};
    std::vector<uint8_t> screen(platform::ScreenWidth * platform::ScreenHeight);
    for (size_t i = 0; i < screen.size(); i++)
        screen[i] = static_cast<uint8_t>((i * 7 + i / 640) % 16);
    for (int multiple : {2, 3}) {
        SCOPED_TRACE(multiple);
        const int w = 640 * multiple, h = 480 * multiple;
        PictureScale s;
        s.fit(w, h);
        ASSERT_EQ(s.mode(), PictureScale::Whole);
        std::vector<uint32_t> whole(static_cast<size_t>(w) * h, 0);
        s.paint(screen.data(), platform::Palette, rgb, reinterpret_cast<uint8_t*>(whole.data()), w * 4, 0, 0, w - 1,
                h - 1);
        const int spans[][2] = {{0, 0}, {1, 1}, {0, 5}, {1, 6}, {5, 5}, {7, 200}, {101, 102}, {w - 3, w - 1}};
        for (const auto& span : spans) {
            std::vector<uint32_t> part(static_cast<size_t>(w) * h, 0);
            s.paint(screen.data(), platform::Palette, rgb, reinterpret_cast<uint8_t*>(part.data()), w * 4, span[0], 11,
                    span[1], 13);
            for (int y = 11; y <= 13; y++)
                for (int x = 0; x < w; x++) {
                    const size_t i = static_cast<size_t>(y) * w + x;
                    ASSERT_EQ(part[i], x >= span[0] && x <= span[1] ? whole[i] : 0u) << x << "," << y;
                }
        }
    }
}

}  // namespace
