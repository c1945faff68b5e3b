// Reading the results log back as F3 and the end of every game do: a log of
// 100,000 games of every way of playing (about 18 MB), from a file and from
// memory, with LF and with CR LF line ends. The goal is well under a second
// for the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/made_games.h"
#include "shell/results_log.h"

namespace {

const int Games = 100000;

const std::string& Log(bool crlf) {
    static const std::string lf = made::LogOf(made::MakeGames(Games, 1));
    static const std::string crlfLog = made::LogOf(made::MakeGames(Games, 1), "\r\n");
    return crlf ? crlfLog : lf;
}

// The log in a file of a scratch folder, removed at the end.
class LogFile {
public:
    explicit LogFile(const std::string& bytes) {
        char pattern[] = "/tmp/brixel-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            folder = pattern;
            path = folder + "/Results.txt";
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (f != nullptr) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
    }
    ~LogFile() {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
    std::string folder, path;
};

void BM_ReadLogFile(benchmark::State& state) {
    const std::string& log = Log(state.range(0) != 0);
    LogFile file(log);
    for (auto _ : state) {
        ResultsTally tally;
        std::string problem;
        if (!ReadResultsLog(file.path.c_str(), &tally, &problem) || tally.Games() != Games) {
            state.SkipWithError("the log did not read whole");
        }
        benchmark::DoNotOptimize(tally.Skipped());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(log.size()));
    state.counters["games"] = Games;
}
BENCHMARK(BM_ReadLogFile)->ArgName("crlf")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FeedLogFromMemory(benchmark::State& state) {
    const std::string& log = Log(state.range(0) != 0);
    for (auto _ : state) {
        ResultsTally tally;
        tally.Feed(log.data(), log.size());
        tally.Finish();
        benchmark::DoNotOptimize(tally.Games());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(log.size()));
}
BENCHMARK(BM_FeedLogFromMemory)->ArgName("crlf")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
