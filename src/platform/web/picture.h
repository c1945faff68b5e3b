// What the page's canvas shows: the frame buffer scaled by the platform's
// picture policy (picture_scale.h), as the window scales it, to the size the
// page gives in device pixels, kept as the RGBA bytes a canvas takes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "platform/picture_scale.h"

namespace platform {

class WebPicture {
public:
    WebPicture();
    // Lays the picture out on a stage of width x height device pixels and
    // hands it to the page, painted whole.
    void fit(int width, int height);
    // Paints the screen pixels of area afresh and tells the page.
    void show(const Area& area);

private:
    void paint(int wx0, int wy0, int wx1, int wy1);

    PictureScale scale;
    std::vector<uint32_t> rgba;
    int stage_w, stage_h;
};

}  // namespace platform
