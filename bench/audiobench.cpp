// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding figures on a 2-hour 5.1 stream: the overview (computed as the
// window computes it, by quarnel-overview-timer) against ffmpeg decoding the
// whole stream, and verify against ffmpeg checking it.

#include "audiobench.h"

#include "repeated.h"
#include "stream/frameindex.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// Passed to posix_spawnp so that each child runs with this process's environment.
extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes the vector by value, so sorting leaves the caller's order alone; an even count averages
// the two middle values, e.g. {3, 1, 4, 2} sorts to 1 2 3 4 and gives (2 + 3) / 2 = 2.5. Callers
// pass at least one value.
double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds a command takes, its output to /dev/null or to a file; a failure
// ends the benchmark.
double TimeCommand(const std::vector<std::string> &command, const char *output = "/dev/null")
{
    std::vector<char *> argv;
    for (const std::string &arg : command)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncating on open means the file holds only this run's output, which the caller then reads
    // back.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The clock starts before the spawn, so process start-up counts in the figure, as it does for
    // the reference command.
    const auto start = Clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Read straight after waitpid, so tearing down the file actions is not counted.
    const double seconds = Seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    // A signal or a nonzero exit ends the benchmark rather than letting a fast failure pass as a
    // good time.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
        std::exit(1);
    }
    return seconds;
}

} // namespace

AudioFigures BenchAudio(const std::string &cli, const std::filesystem::path &dir, const std::filesystem::path &sample,
                        int runs)
{
    namespace fs = std::filesystem;
    const fs::path file = dir / "two-hours-5.1.dts";
    std::printf("making %s\n", file.c_str());
    MakeRepeated(file, sample, 2 * 3600);
    const quarnel::FrameIndex index = quarnel::FrameIndex::Measure(file);
    constexpr int kColumns = 1000; // a selector's track in a window about 1030 pixels wide

    // The whole-stream decodes take long: fewer runs of them.
    const int decodeRuns = std::clamp(runs / 2, 1, 3);
    std::printf("overview of %d columns of %s (%d frames) / ffmpeg -i FILE -f null -\n", kColumns, file.c_str(),
                index.frameCount());
    std::vector<double> ffmpegTimes, overviewTimes, coarseTimes;
    // Pass i = -1 only warms the caches. With runs = 5, decodeRuns = clamp(2, 1, 3) = 2, so ffmpeg
    // runs at i = -1, 0 and 1. Its warm-up time is cleared, which leaves 2 timings. The overview
    // timer runs 6 times and keeps 5.
    for (int i = -1; i < runs; ++i) {
        if (i < decodeRuns)
            ffmpegTimes.push_back(
                TimeCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-f", "null", "-"}));
        const fs::path times = dir / "overview-times.txt";
        TimeCommand({QUARNEL_OVERVIEW_TIMER, file.string(), std::to_string(kColumns)}, times.c_str());
        double coarse = 0, total = 0;
        if (std::FILE *in = std::fopen(times.c_str(), "r")) {
            // The timer prints two numbers: the coarse pass's seconds, then the whole overview's.
            // A short read or a zero total is treated as failure.
            if (std::fscanf(in, "%lf %lf", &coarse, &total) != 2)
                total = 0;
            std::fclose(in);
        }
        if (total == 0) {
            std::fprintf(stderr, "quarnel-overview-timer gave no times\n");
            std::exit(1);
        }
        // The warm-up pass still checks that the timer gave times before it discards them.
        if (i < 0) { // warming the caches
            ffmpegTimes.clear();
            continue;
        }
        overviewTimes.push_back(total);
        coarseTimes.push_back(coarse);
    }
    AudioFigures figures;
    const double ffmpeg = MedianOf(ffmpegTimes);
    // Below 1 means the overview finished faster than a full decode. The report's bound is 0.1.
    figures.overviewRatio = MedianOf(overviewTimes) / ffmpeg;
    figures.coarseSeconds = MedianOf(coarseTimes);
    std::printf("    ffmpeg %.3f s, overview %.3f s, its coarse pass %.3f s\n", ffmpeg, MedianOf(overviewTimes),
                figures.coarseSeconds);

    // Alternated, so that both see the same machine; each pair's ratio shows
    // how much a shared machine moves the figure.
    std::printf("verify %s / ffmpeg -v error -i FILE -f null -\n", file.c_str());
    std::vector<double> referenceTimes, verifyTimes, ratios;
    // At least three pairs, even when decodeRuns is 1 or 2, so that the printed spread of pair
    // ratios comes from more than one or two samples.
    for (int i = 0; i < std::max(decodeRuns, 3); ++i) {
        referenceTimes.push_back(
            TimeCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-f", "null", "-"}));
        verifyTimes.push_back(TimeCommand({cli, "verify", file.string()}));
        ratios.push_back(verifyTimes.back() / referenceTimes.back());
    }
    std::printf("    ffmpeg %.3f s, quarnel-cli %.3f s (medians of %zu); ratios of each pair %.2f to %.2f\n",
                MedianOf(referenceTimes), MedianOf(verifyTimes), ratios.size(),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    // A ratio of the two medians, not the median of the pair ratios printed above.
    figures.verifyRatio = MedianOf(verifyTimes) / MedianOf(referenceTimes);
    // Removed only after both loops, since each of them reads the stream. The exit paths above
    // leave it on disk.
    fs::remove(file);
    return figures;
}
