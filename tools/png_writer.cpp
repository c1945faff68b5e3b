/*
 * Builds a whole PNG in memory, then writes it to disk. The two public writers pack pixels into
 * rows, RGBA at four bytes a pixel or palette indices at two pixels a byte, and pass them to
 * WritePng, which compresses them, wraps them in chunks and saves them. False means compression or
 * the file failed.
 */
#include "png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

// Most significant byte first, as PNG stores its numbers; WriteRgbaPng also relies on this for its
// channel order.
static void Put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The length counts the body alone but the CRC covers type and body, so start is taken after the
// length.
static void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    Put32(out, static_cast<uint32_t>(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// rows: each row starts with its filter byte (0, none).
static bool WritePng(const std::string& path, int width, int height, int depth, int colorType,
                     const std::vector<uint8_t>& rows, const std::vector<uint8_t>& plte) {
    // Room for the worst case; compress2 sets packedSize to the bytes really used, and the resize
    // drops the rest.
    uLongf packedSize = compressBound(rows.size());
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), rows.size(), 9) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, static_cast<uint32_t>(width));
    Put32(ihdr, static_cast<uint32_t>(height));
    ihdr.push_back(static_cast<uint8_t>(depth));
    ihdr.push_back(static_cast<uint8_t>(colorType));
    ihdr.push_back(0);  // deflate
    ihdr.push_back(0);  // adaptive filtering
    ihdr.push_back(0);  // not interlaced
    PutChunk(png, "IHDR", ihdr);
    // The palette has to come before the image data.
    if (!plte.empty()) {
        PutChunk(png, "PLTE", plte);
    }
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", std::vector<uint8_t>());

    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    // The close counts too, since buffered bytes may fail to reach the disk only then.
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && written;
}

bool WriteRgbaPng(const std::string& path, const uint32_t* rgba, int width, int height) {
    std::vector<uint8_t> rows;
    rows.reserve(static_cast<size_t>(height) * (1 + 4 * width));
    for (int y = 0; y < height; y++) {
        rows.push_back(0);
        for (int x = 0; x < width; x++) {
            // Red is the top byte, alpha the lowest: 0xFF000080 goes out as FF 00 00 80.
            Put32(rows, rgba[y * width + x]);
        }
    }
    return WritePng(path, width, height, 8, 6, rows, std::vector<uint8_t>());
}

bool WritePalettePng(const std::string& path, const uint8_t* indices, int width, int height, const uint32_t* palette,
                     int colors) {
    std::vector<uint8_t> plte;
    for (int i = 0; i < colors; i++) {
        plte.push_back(static_cast<uint8_t>(palette[i] >> 16));
        plte.push_back(static_cast<uint8_t>(palette[i] >> 8));
        plte.push_back(static_cast<uint8_t>(palette[i]));
    }
    std::vector<uint8_t> rows;
    rows.reserve(static_cast<size_t>(height) * (1 + (width + 1) / 2));
    for (int y = 0; y < height; y++) {
        rows.push_back(0);
        for (int x = 0; x < width; x += 2) {
            const int hi = indices[y * width + x] & 15;
            // The left pixel takes the high half: indices 3 and 12 give 0x3C. An odd width leaves
            // the last low half 0.
            const int lo = x + 1 < width ? indices[y * width + x + 1] & 15 : 0;
            rows.push_back(static_cast<uint8_t>(hi << 4 | lo));
        }
    }
    return WritePng(path, width, height, 4, 3, rows, plte);
}
