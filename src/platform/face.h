// What game code tells the face it is shown on, beyond drawing and keys: how
// the window opens and its icon. Faces that have no use for a setting ignore
// it.
#pragma once

#include <cstdint>

namespace platform {

// How the next initgraph opens the window: fullscreen, and at scale times
// 640 x 480 (0: the largest whole multiple that fits the desktop).
void set_window_options(bool fullscreen, int scale);
// The window's icon, width x height pixels of 0xRRGGBBAA, row by row. Kept
// for windows opened later.
void set_window_icon(const uint32_t* rgba, int width, int height);

}  // namespace platform
