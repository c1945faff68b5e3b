// Names the game's tunes heard in a recording of its sound: 16-bit mono
// samples in the machine's byte order at RATE a second, as SDL's disk audio
// driver writes them. Each tune is looked for sample for sample as the
// shared speaker plays it on its own (a tune cut short is not found).
//
// Usage: sound_scan FILE RATE
// Prints "samples N", "nonzero N", then "at OFFSET NAME" for every tune
// found, in the order heard.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/speaker.h"

static const char* const Names[platform::SoundEventCount] = {
    "lock", "rows1", "rows2", "rows3", "rows4", "level", "gameover",
};

static std::vector<int16_t> Alone(platform::SoundEvent event, int rate) {
    platform::Speaker speaker(rate);
    speaker.start(event);
    std::vector<int16_t> samples(static_cast<size_t>(speaker.samples_left()));
    speaker.fill(samples.data(), static_cast<int>(samples.size()));
    return samples;
}

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: %s FILE RATE\n", argv[0]);
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<int16_t> heard;
    int16_t chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, sizeof(chunk[0]), 4096, in)) > 0) {
        heard.insert(heard.end(), chunk, chunk + got);
    }
    std::fclose(in);

    const int rate = std::atoi(argv[2]);
    std::vector<std::pair<size_t, int>> found;
    for (int e = 0; e < platform::SoundEventCount; e++) {
        const std::vector<int16_t> tune = Alone(static_cast<platform::SoundEvent>(e), rate);
        auto at = heard.begin();
        while ((at = std::search(at, heard.end(), tune.begin(), tune.end())) != heard.end()) {
            found.push_back(std::make_pair(static_cast<size_t>(at - heard.begin()), e));
            at += static_cast<long>(tune.size());
        }
    }
    std::sort(found.begin(), found.end());
    std::printf("samples %zu\n", heard.size());
    std::printf("nonzero %zu\n",
                static_cast<size_t>(std::count_if(heard.begin(), heard.end(), [](int16_t s) { return s != 0; })));
    for (const auto& f : found) {
        std::printf("at %zu %s\n", f.first, Names[f.second]);
    }
    return 0;
}
