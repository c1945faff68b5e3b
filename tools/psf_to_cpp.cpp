// Build-time tool: turns an 8 x 8 PSF console font (plain or gzipped) into the
// game's compiled-in glyph table in the order of the PC's code page 437, found
// by the font's Unicode table, so that every byte of a text has its classic
// look. It fails when a glyph of the code page is missing.
//
// The game is built with Uni2-VGA8.psf.gz from Debian's console-setup-linux
// package, whose copyright file states: "All console fonts are public domain
// by nature." No 8 x 8 console font on Debian carries seven of the code
// page's glyphs (the triangles right and left, the peseta sign, the reversed
// not sign, infinity, intersection and identical to), and their tables give
// twelve Greek letters of the code page glyphs of other characters (alpha
// shows as sharp s, Gamma as a box piece); those nineteen are drawn below
// for this program, fall under its own licence, and take the place of the
// font's. The double-line box pieces keep the font's single-line look.
//
// Usage: psf_to_cpp FONT.psf[.gz] OUT.cpp
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

static const uint16_t CodePage437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Drawn by hand in the manner of the font: code point, then rows top down.
// These win over the font.
struct DrawnGlyph {
    uint16_t code_point;
    uint8_t rows[8];
};

static const DrawnGlyph Drawn[] = {
    {0x25BA, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},  // black right-pointing pointer
    {0x25C4, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},  // black left-pointing pointer
    {0x20A7, {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7}},  // peseta sign
    {0x2310, {0x00, 0x00, 0x00, 0xFC, 0xC0, 0xC0, 0x00, 0x00}},  // reversed not sign
    {0x221E, {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00}},  // infinity
    {0x2229, {0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00}},  // intersection
    {0x2261, {0x00, 0xFC, 0x00, 0xFC, 0x00, 0xFC, 0x00, 0x00}},  // identical to
    {0x03B1, {0x00, 0x00, 0x76, 0xDC, 0xC8, 0xDC, 0x76, 0x00}},  // alpha
    {0x0393, {0xFE, 0xC6, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x00}},  // Gamma
    {0x03C0, {0x00, 0xFE, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x00}},  // pi
    {0x03A3, {0xFE, 0xC6, 0x60, 0x30, 0x60, 0xC6, 0xFE, 0x00}},  // Sigma
    {0x03C3, {0x00, 0x00, 0x7E, 0xD8, 0xD8, 0xD8, 0x70, 0x00}},  // sigma
    {0x03C4, {0x00, 0x76, 0xDC, 0x18, 0x18, 0x18, 0x18, 0x00}},  // tau
    {0x03A6, {0xFC, 0x30, 0x78, 0xCC, 0xCC, 0x78, 0x30, 0xFC}},  // Phi
    {0x0398, {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0x6C, 0x38, 0x00}},  // Theta
    {0x03A9, {0x38, 0x6C, 0xC6, 0xC6, 0x6C, 0x6C, 0xEE, 0x00}},  // Omega
    {0x03B4, {0x1C, 0x30, 0x18, 0x7C, 0xCC, 0xCC, 0x78, 0x00}},  // delta
    {0x03C6, {0x06, 0x0C, 0x7E, 0xDB, 0xDB, 0x7E, 0x60, 0xC0}},  // phi
    {0x03B5, {0x38, 0x60, 0xC0, 0xF8, 0xC0, 0x60, 0x38, 0x00}},  // epsilon
};

static const DrawnGlyph* FindDrawn(uint16_t code_point) {
    for (const DrawnGlyph& g : Drawn) {
        if (g.code_point == code_point) {
            return &g;
        }
    }
    return nullptr;
}

static bool read_all(const char* path, std::vector<uint8_t>* data) {
    gzFile f = gzopen(path, "rb");
    if (f == nullptr) {
        return false;
    }
    uint8_t buf[4096];
    int n;
    while ((n = gzread(f, buf, sizeof(buf))) > 0) {
        data->insert(data->end(), buf, buf + n);
    }
    gzclose(f);
    return n == 0;
}

static uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

struct Font {
    std::vector<uint8_t> glyph_bytes;
    uint32_t glyphs = 0;
    uint32_t bytes_per_glyph = 0;
    std::map<uint32_t, uint32_t> glyph_of;  // code point -> glyph
};

// Decodes one UTF-8 sequence starting at d[*at]; returns false at a marker byte.
static uint32_t next_utf8(const std::vector<uint8_t>& d, size_t* at) {
    const uint8_t b = d[(*at)++];
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
    while (extra-- > 0 && *at < d.size()) {
        cp = (cp << 6) | (d[(*at)++] & 0x3F);
    }
    return cp;
}

static bool parse(const std::vector<uint8_t>& d, Font* font) {
    size_t table = 0;
    bool has_table = false;
    bool psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        font->glyphs = (d[2] & 1) ? 512 : 256;
        font->bytes_per_glyph = d[3];
        has_table = (d[2] & 2) != 0;
        font->glyph_bytes.assign(d.begin() + 4, d.begin() + 4 + font->glyphs * font->bytes_per_glyph);
        table = 4 + font->glyphs * font->bytes_per_glyph;
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
        psf2 = true;
        const uint32_t header = le32(d, 8);
        has_table = (le32(d, 12) & 1) != 0;
        font->glyphs = le32(d, 16);
        font->bytes_per_glyph = le32(d, 20);
        if (le32(d, 28) != 8) {
            return false;
        }
        font->glyph_bytes.assign(d.begin() + header, d.begin() + header + font->glyphs * font->bytes_per_glyph);
        table = header + font->glyphs * font->bytes_per_glyph;
    } else {
        return false;
    }
    if (font->bytes_per_glyph != 8 || font->glyph_bytes.size() != font->glyphs * 8) {
        return false;
    }
    if (!has_table) {
        for (uint32_t g = 0; g < font->glyphs && g < 256; g++) {
            font->glyph_of[CodePage437[g]] = g;
        }
        return true;
    }
    size_t at = table;
    for (uint32_t g = 0; g < font->glyphs && at < d.size(); g++) {
        bool in_sequence = false;
        for (;;) {
            if (psf2) {
                if (at >= d.size())
                    break;
                const uint8_t b = d[at];
                if (b == 0xFF) {
                    at++;
                    break;
                }
                if (b == 0xFE) {
                    at++;
                    in_sequence = true;
                    continue;
                }
                const uint32_t cp = next_utf8(d, &at);
                if (!in_sequence && font->glyph_of.count(cp) == 0)
                    font->glyph_of[cp] = g;
            } else {
                if (at + 1 >= d.size())
                    break;
                const uint32_t v = d[at] | (d[at + 1] << 8);
                at += 2;
                if (v == 0xFFFF)
                    break;
                if (v == 0xFFFE) {
                    in_sequence = true;
                    continue;
                }
                if (!in_sequence && font->glyph_of.count(v) == 0)
                    font->glyph_of[v] = g;
            }
        }
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FONT.psf[.gz] OUT.cpp\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> data;
    Font font;
    if (!read_all(argv[1], &data) || !parse(data, &font)) {
        std::fprintf(stderr, "%s: not an 8 x 8 PSF font\n", argv[1]);
        return 1;
    }
    // Every byte but 0 has a glyph: drawn above, or else from the font.
    uint8_t table[256][8] = {};
    for (int byte = 1; byte < 256; byte++) {
        const uint16_t cp = CodePage437[byte];
        const std::map<uint32_t, uint32_t>::const_iterator found = font.glyph_of.find(cp);
        const DrawnGlyph* drawn = FindDrawn(cp);
        for (int row = 0; row < 8; row++) {
            if (drawn != nullptr) {
                table[byte][row] = drawn->rows[row];
            } else if (found != font.glyph_of.end()) {
                table[byte][row] = font.glyph_bytes[found->second * 8 + row];
            }
        }
        if (found == font.glyph_of.end() && drawn == nullptr) {
            std::fprintf(stderr, "%s: no glyph for U+%04X (byte %d)\n", argv[1], cp, byte);
            return 1;
        }
    }
    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "// Generated from %s at build time; do not edit.\n", argv[1]);
    std::fprintf(out, "// The console font is public domain; see tools/psf_to_cpp.cpp.\n");
    std::fprintf(out,
                 "#include \"platform/font.h\"\n\nnamespace platform {\nconst unsigned char Font8x8[256][8] = {\n");
    for (int byte = 0; byte < 256; byte++) {
        std::fprintf(out, "    {");
        for (int row = 0; row < 8; row++) {
            std::fprintf(out, "0x%02X%s", table[byte][row], row < 7 ? ", " : "");
        }
        std::fprintf(out, "},  // %d\n", byte);
    }
    std::fprintf(out, "};\n}  // namespace platform\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
