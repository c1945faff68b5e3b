#include "picture.h"

#include <algorithm>

#include "page.h"

namespace platform {

namespace {

// A canvas's bytes are R, G, B, A: little-endian words 0xAABBGGRR.
const PictureScale::Format CanvasFormat = {0, 8, 16, 0xFF000000u};

}  // namespace

WebPicture::WebPicture() : stage_w(0), stage_h(0) {}

void WebPicture::fit(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width != stage_w || height != stage_h || rgba.empty()) {
        stage_w = width;
        stage_h = height;
        scale.fit(width, height);
        rgba.assign(static_cast<size_t>(scale.width()) * scale.height(), CanvasFormat.opaque);
        paint(0, 0, scale.width() - 1, scale.height() - 1);
    }
    page_picture(rgba.data(), scale.width(), scale.height(), scale.left(), scale.top());
}

void WebPicture::show(const Area& a) {
    if (rgba.empty()) {
        return;
    }
    int wx0, wy0, wx1, wy1;
    scale.shown_area(a.x0, a.y0, a.x1, a.y1, &wx0, &wy0, &wx1, &wy1);
    paint(wx0, wy0, wx1, wy1);
    page_changed(wx0, wy0, wx1, wy1);
}

void WebPicture::paint(int wx0, int wy0, int wx1, int wy1) {
    scale.paint_picture(device().screen.pixels(), Palette, CanvasFormat, reinterpret_cast<uint8_t*>(rgba.data()),
                        scale.width() * 4, wx0, wy0, wx1, wy1);
}

}  // namespace platform
