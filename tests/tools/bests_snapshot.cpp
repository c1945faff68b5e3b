// The best results screen as the headless twin draws it, opened with F3
// from the menu on Results.txt in the current folder, so that the real
// window and the browser page can be compared with it pixel for pixel.
// With "make N SEED" it first writes a Results.txt of N games of every way
// of playing, with figures drawn from SEED.
//
// Usage: bests_snapshot OUT.png [make N SEED]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../made_games.h"
#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "shell/brixelai.h"

int main(int argc, char** argv) {
    const bool make = argc == 5 && std::string(argv[2]) == "make";
    if (argc != 2 && !make) {
        std::fprintf(stderr, "usage: %s OUT.png [make N SEED]\n", argv[0]);
        return 2;
    }
    if (make) {
        const std::string log = made::LogOf(made::MakeGames(std::atoi(argv[3]), std::strtoul(argv[4], nullptr, 10)));
        FILE* f = std::fopen("Results.txt", "wb");
        if (f == nullptr || std::fwrite(log.data(), 1, log.size(), f) != log.size() || std::fclose(f) != 0) {
            std::perror("Results.txt");
            return 1;
        }
    }
    platform::HeadlessTwin twin;
    bool saved = false;
    twin.keys(std::string("\0=", 2), 50);
    twin.call([&] { saved = twin.save_png(argv[1]); }, 50);
    twin.keys(" q", 50);
    BrixelMain();
    return saved ? 0 : 1;
}
