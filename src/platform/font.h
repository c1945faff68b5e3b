// The 8 x 8 bitmap font, one glyph for every byte in the PC code page order.
// Row 0 is the top; bit 7 of a row is its leftmost pixel.
#pragma once

namespace platform {
extern const unsigned char Font8x8[256][8];
}
