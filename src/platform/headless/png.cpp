// A small PNG writer: stored (uncompressed) deflate blocks, so it needs no
// compression library. Screens are for people to look at, not to archive.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/device.h"
#include "twin.h"

namespace platform {

// Runs one byte value through the eight bit steps of the reflected CRC-32 that PNG prescribes, so
// the checksum can go a byte at a time.
static uint32_t crc_table_entry(uint32_t n) {
    uint32_t c = n;
    for (int k = 0; k < 8; k++) {
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c;
}

// Sums from offset from to the end, which lets put_chunk check a chunk in place. The table is
// filled on the first call.
static uint32_t crc32_of(const std::vector<uint8_t>& data, size_t from) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; n++) {
            table[n] = crc_table_entry(n);
        }
        ready = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < data.size(); i++) {
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

static void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The length counts the body alone, while the checksum covers the type and the body; hence start
// is taken after the length is written. type must have at least four characters.
static void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    put32(out, static_cast<uint32_t>(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32_of(out, start));
}

bool write_png(const std::string& path, const uint8_t* pixels, int width, int height) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * width));
    for (int y = 0; y < height; y++) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; x++) {
            const uint32_t rgb = Palette[pixels[y * width + x] & 15];
            raw.push_back(static_cast<uint8_t>(rgb >> 16));
            raw.push_back(static_cast<uint8_t>(rgb >> 8));
            raw.push_back(static_cast<uint8_t>(rgb));
        }
    }

    std::vector<uint8_t> zlib;
    // The two zlib header bytes: deflate with a 32K window, and a second byte that makes 0x7801 a
    // multiple of 31, as readers check.
    zlib.push_back(0x78);
    zlib.push_back(0x01);
    // A stored block has a 16-bit length. A 640 x 480 picture is 480 * 1921 = 922080 bytes, so it
    // takes 15 blocks, the last of 4590 bytes.
    const size_t block = 65535;
    for (size_t at = 0; at < raw.size() || at == 0; at += block) {
        const size_t n = raw.size() - at < block ? raw.size() - at : block;
        const bool last = at + n >= raw.size();
        // The low bit marks the final block and the zero bits above it mean stored. The length and
        // its complement follow, low byte first, unlike the big-endian numbers of PNG itself.
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(n & 0xFF));
        zlib.push_back(static_cast<uint8_t>(n >> 8));
        zlib.push_back(static_cast<uint8_t>(~n & 0xFF));
        zlib.push_back(static_cast<uint8_t>((~n >> 8) & 0xFF));
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + n);
        if (last) {
            break;
        }
    }
    // Adler-32 over the unpacked bytes, which zlib wants after the last block, with b in the upper
    // half.
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < raw.size(); i++) {
        a = (a + raw[i]) % 65521;
        b = (b + a) % 65521;
    }
    put32(zlib, (b << 16) | a);

    std::vector<uint8_t> png;
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.insert(png.end(), signature, signature + 8);
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.push_back(8);  // bit depth
    header.push_back(2);  // RGB
    // Compression, filter method and interlacing: all zero, so the rows come in plain order from
    // the top.
    header.push_back(0);
    header.push_back(0);
    header.push_back(0);
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib);
    put_chunk(png, "IEND", std::vector<uint8_t>());

    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // The file is closed even after a short write, and a failing close counts too, since buffered
    // bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

}  // namespace platform
