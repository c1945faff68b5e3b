// The icon at every size it ships in: transparent around the cells, centred,
// and every cell still shows its colour inside its outline.
#include "shell/icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/graphics.h"

namespace {

TEST(Icon, CellsSitCentredOnATransparentMargin) {
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        // The filler is neither clear nor opaque, its low byte being 0x78, so a pixel DrawIcon
        // fails to write trips the assertion below.
        std::vector<uint32_t> rgba(size * size, 0x12345678u);
        DrawIcon(size, rgba.data());
        int left = size, right = -1, top = size, bottom = -1;
        std::set<uint32_t> colours;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                const uint32_t p = rgba[y * size + x];
                if (p == 0) {
                    continue;
                }
                ASSERT_EQ(p & 0xFF, 0xFFu) << x << "," << y << " is neither clear nor opaque";
                // Dropping the alpha byte leaves 24-bit RGB, the form getrgb values are compared
                // in.
                colours.insert(p >> 8);
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        EXPECT_GE(left, 1);
        EXPECT_GE(top, 1);
        EXPECT_LE(right, size - 2);
        EXPECT_LE(bottom, size - 2);
        // Opposite margins may differ by one pixel, as an odd remainder cannot be halved: at size
        // 16, cells spanning 1 to 13 leave 1 and 2.
        EXPECT_LE(std::abs(left - (size - 1 - right)), 1);
        EXPECT_LE(std::abs(top - (size - 1 - bottom)), 1);
        EXPECT_GE(bottom - top + 1, size * 3 / 4) << "the cells fill too little of the icon";
        const std::set<uint32_t> want = {static_cast<uint32_t>(getrgb(1)), static_cast<uint32_t>(getrgb(2)),
                                         static_cast<uint32_t>(getrgb(4)), static_cast<uint32_t>(getrgb(7)),
                                         static_cast<uint32_t>(getrgb(8))};
        // Equality works both ways: a missing cell colour fails, and so does a blended shade from
        // smoothing or scaling.
        EXPECT_EQ(colours, want);
    }
}

}  // namespace
