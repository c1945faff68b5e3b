// PNG files for the pictures the tools make (icons, screenshots), compressed
// with zlib so that they are small enough to ship and commit.
#pragma once

#include <cstdint>
#include <string>

// Pixels row by row, each 0xRRGGBBAA.
bool WriteRgbaPng(const std::string& path, const uint32_t* rgba, int width, int height);

// Palette indices row by row, up to 16 colours (0xRRGGBB), stored at four
// bits a pixel.
bool WritePalettePng(const std::string& path, const uint8_t* indices, int width, int height, const uint32_t* palette,
                     int colors);
