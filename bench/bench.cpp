// Times quarnel-cli against standard tools doing the same work, in the same
// run, and prints each figure as a ratio to its reference: absolute times on
// a shared machine mean little, ratios do.

#include "audiobench.h"
#include "repeated.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Command = std::vector<std::string>;

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kFrameSize = 2048;

struct Sample
{
    double seconds;
    long maxRssKiB;
};

// Runs a command with stdout to /dev/null and returns its time and peak
// memory; any exit status but the expected one ends the benchmark.
Sample Run(const Command &command, int expectedStatus)
{
    std::vector<char *> argv;
    for (const std::string &arg : command)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (expectedStatus != 0) // its message is expected too
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    // A command that fails fast would show a fine ratio.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expectedStatus) {
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
        std::exit(1);
    }
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Outcome
{
    double ratio;
    long candidateRssKiB;
    long referenceRssKiB = 0;
};

// Alternates the two commands so that both see the same machine, after one
// untimed run of each to warm the caches.
Outcome Compare(const Command &reference, const Command &candidate, int runs, const std::vector<fs::path> &outputs,
                int candidateStatus = 0)
{
    // Each timed run starts with no output on disk and nothing waiting to be
    // written back, so that neither pays for the other's writes.
    // Where the file system discards a removed file's blocks (mounted with
    // discard), it goes on doing so after sync returns: a pause lets that
    // work end too.
    const auto clean = [&] {
        for (const fs::path &output : outputs)
            fs::remove(output);
        ::sync();
        if (!outputs.empty())
            std::this_thread::sleep_for(std::chrono::seconds(1));
    };
    std::vector<double> referenceTimes, candidateTimes;
    long rss = 0, referenceRss = 0;
    for (int i = -1; i < runs; ++i) {
        clean();
        const Sample r = Run(reference, 0);
        clean();
        const Sample c = Run(candidate, candidateStatus);
        if (i < 0)
            continue;
        referenceTimes.push_back(r.seconds);
        candidateTimes.push_back(c.seconds);
        rss = std::max(rss, c.maxRssKiB);
        referenceRss = std::max(referenceRss, r.maxRssKiB);
    }
    clean();
    const double ref = Median(referenceTimes);
    const double cand = Median(candidateTimes);
    std::printf("    reference %.4f s, quarnel-cli %.4f s (medians of %d)\n", ref, cand, runs);
    return {cand / ref, rss, referenceRss};
}

bool failed = false;

void Report(const char *name, double value, double bound, const char *unit)
{
    const bool ok = value <= bound;
    failed |= !ok;
    std::printf("%-44s %8.2f%s  (bound %.2f%s)  %s\n", name, value, unit, bound, unit, ok ? "ok" : "OVER");
}

// A ratio, and the peak memory of the command timed.
void Report(const char *name, const Outcome &outcome, double bound)
{
    Report(name, outcome.ratio, bound, "");
    std::printf("    peak memory %.1f MiB (the reference's %.1f MiB)\n",
                static_cast<double>(outcome.candidateRssKiB) / 1024,
                static_cast<double>(outcome.referenceRssKiB) / 1024);
}

// Fills a file with pseudo-random bytes from a fixed seed; `frames` puts a
// sync word at the start of every frame, otherwise byte 0 is 0x7F and no
// sync word occurs anywhere (that the scan agrees with is checked by its
// exit status).
void MakeFile(const fs::path &path, std::int64_t size, bool frames)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::vector<unsigned char> block(static_cast<std::size_t>(kMiB));
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::int64_t written = 0; written < size; written += kMiB) {
        for (std::size_t i = 0; i < block.size(); i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::memcpy(&block[i], &state, 8);
        }
        for (std::size_t i = 0; i + 4 <= block.size(); ++i) {
            if (std::memcmp(&block[i], "\x7F\xFE\x80\x01", 4) == 0)
                block[i] = 0x7E; // no sync word by chance
        }
        if (frames) {
            for (std::size_t i = 0; i < block.size(); i += kFrameSize)
                std::memcpy(&block[i], "\x7F\xFE\x80\x01", 4);
        } else if (written == 0) {
            block[0] = 0x7F;
        }
        std::fwrite(block.data(), 1, block.size(), file);
    }
    if (std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

std::uint16_t Crc16(const unsigned char *bytes, std::size_t count)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= static_cast<std::uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// A DTS-HD extension block of size bytes (a multiple of 4, at most 64 KiB):
// its sync word, a 16-byte header with narrow size fields and its CRC, and
// a payload that decoders skip.
std::vector<unsigned char> ExtensionBlock(std::size_t size, unsigned seed)
{
    constexpr std::size_t kHeader = 16;
    std::vector<unsigned char> block(size);
    const unsigned char sync[] = {0x64, 0x58, 0x20, 0x25};
    std::memcpy(block.data(), sync, sizeof sync);
    const std::uint64_t bits = std::uint64_t{kHeader - 1} << 29 | std::uint64_t{size - 1} << 13;
    for (int i = 0; i < 5; ++i)
        block[5 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(bits >> (32 - 8 * i));
    const std::uint16_t crc = Crc16(&block[5], kHeader - 2 - 5);
    block[kHeader - 2] = static_cast<unsigned char>(crc >> 8);
    block[kHeader - 1] = static_cast<unsigned char>(crc);
    for (std::size_t i = kHeader; i < size; ++i)
        block[i] = static_cast<unsigned char>((i * 13 + seed) % 241);
    return block;
}

// Where each frame of a varying stream starts, and where the last one ends.
struct VaryingStream
{
    std::vector<std::int64_t> offsets;
    std::int64_t frames = 0;
    std::int64_t end = 0;
};

// At least size bytes of real frames whose sizes change from each frame to
// the next, as in lossless DTS-HD streams: the 2012-byte core frames of the
// 5.1 sample, each followed by an extension block of one of 1009 sizes from
// 400 to 4432 bytes. Keeps the offsets only when asked (for the 1 GiB stream).
VaryingStream MakeVaryingFile(const fs::path &path, const fs::path &sample, std::int64_t size, bool keepOffsets)
{
    std::ifstream in(sample, std::ios::binary);
    const std::vector<unsigned char> cores{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr std::size_t kCore = 2012;
    const std::size_t coreCount = cores.size() / kCore;
    if (coreCount == 0 || cores[0] != 0x7F) {
        std::fprintf(stderr, "cannot read the frames of %s\n", sample.c_str());
        std::exit(1);
    }
    constexpr std::size_t kBlocks = 1009; // prime: never in step with the 94 cores
    std::vector<std::vector<unsigned char>> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i)
        blocks.push_back(ExtensionBlock(400 + 4 * ((i * 389) % kBlocks), static_cast<unsigned>(i)));

    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    VaryingStream stream;
    std::vector<unsigned char> buffer;
    buffer.reserve(static_cast<std::size_t>(kMiB) + 8192);
    for (std::size_t n = 0; stream.end < size; ++n) {
        if (keepOffsets)
            stream.offsets.push_back(stream.end);
        const unsigned char *core = &cores[(n % coreCount) * kCore];
        const std::vector<unsigned char> &block = blocks[n % kBlocks];
        buffer.insert(buffer.end(), core, core + kCore);
        buffer.insert(buffer.end(), block.begin(), block.end());
        stream.end += static_cast<std::int64_t>(kCore + block.size());
        ++stream.frames;
        if (buffer.size() >= static_cast<std::size_t>(kMiB)) {
            std::fwrite(buffer.data(), 1, buffer.size(), file);
            buffer.clear();
        }
    }
    std::fwrite(buffer.data(), 1, buffer.size(), file);
    if (std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return stream;
}

// The sample's 5.1 frames over and over, one in every `every` with its sync
// word broken: frames frames in all. Returns the bytes of the intact ones.
std::int64_t MakeBrokenFile(const fs::path &path, const fs::path &sample, std::int64_t frames, int every = 3)
{
    std::ifstream in(sample, std::ios::binary);
    const std::vector<unsigned char> cores{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr std::size_t kCore = 2012;
    const std::size_t coreCount = cores.size() / kCore;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file || coreCount == 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::vector<unsigned char> frame(kCore);
    std::int64_t intact = 0;
    for (std::int64_t n = 0; n < frames; ++n) {
        std::memcpy(frame.data(), &cores[static_cast<std::size_t>(n) % coreCount * kCore], kCore);
        if (n % every == every - 1)
            frame[1] ^= 0x10;
        else
            intact += static_cast<std::int64_t>(kCore);
        std::fwrite(frame.data(), 1, kCore, file);
    }
    if (std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return intact;
}

// A few real frames, then size bytes of crafted headers: a core header that
// claims 96 bytes every 40 bytes, each core followed by an extension header
// that claims 4096 bytes and a block that ends on another core header, so
// that only a CRC could tell them from frames.
void MakeCraftedFile(const fs::path &path, const fs::path &sample, std::int64_t size)
{
    std::ifstream in(sample, std::ios::binary);
    std::vector<unsigned char> bytes(4 * 2012);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::vector<unsigned char> period(40, 0x55);
    std::memcpy(period.data(), bytes.data(), 16);
    const int field = 96 - 1; // FSIZE
    period[5] = static_cast<unsigned char>((period[5] & ~3) | (field >> 12));
    period[6] = static_cast<unsigned char>(field >> 4);
    period[7] = static_cast<unsigned char>((period[7] & 0x0F) | (field & 0x0F) << 4);
    const unsigned char sync[] = {0x64, 0x58, 0x20, 0x25, 0};
    std::memcpy(&period[16], sync, sizeof sync);
    const std::uint64_t bits = std::uint64_t{1} << 37 | std::uint64_t{4096 - 1} << 25 | std::uint64_t{4104 - 1} << 5;
    for (int i = 0; i < 5; ++i)
        period[21 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(bits >> (32 - 8 * i));
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::vector<unsigned char> block;
    for (int i = 0; i < 1024 * 1024 / 40; ++i)
        block.insert(block.end(), period.begin(), period.end());
    for (std::int64_t written = 0; written < size; written += static_cast<std::int64_t>(block.size()))
        std::fwrite(block.data(), 1, block.size(), file);
    if (std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// The jobs that rewrite frames, on the 1 GiB varying stream, each against
// dd conv=fsync of as many bytes as it writes.
struct JobOutcomes
{
    Outcome core, convert, split;
};

JobOutcomes BenchJobs(const std::string &cli, const fs::path &dir, const fs::path &varying, int runs)
{
    const fs::path out = dir / "job.out", ddOut = dir / "dd.out";
    const auto ddOf = [&](std::int64_t bytes) {
        return Command{"dd",
                       "if=" + varying.string(),
                       "of=" + ddOut.string(),
                       "bs=1M",
                       "iflag=count_bytes",
                       "count=" + std::to_string(bytes),
                       "conv=fsync",
                       "status=none"};
    };
    const auto sizeOf = [&](const Command &command) {
        Run(command, 0);
        const auto size = static_cast<std::int64_t>(fs::file_size(out));
        fs::remove(out);
        return size;
    };
    JobOutcomes outcomes{};
    std::printf("core of %s\n", varying.c_str());
    const Command core = {cli, "core", varying.string(), out.string()};
    outcomes.core = Compare(ddOf(sizeOf(core)), core, runs, {out, ddOut});
    std::printf("convert %s to 14-bit big-endian\n", varying.c_str());
    const Command convert = {cli, "convert", varying.string(), out.string(), "--packing", "be14"};
    outcomes.convert = Compare(ddOf(sizeOf(convert)), convert, runs, {out, ddOut});

    // Eight parts: the reference writes as many bytes to one file.
    std::printf("split %s in eight\n", varying.c_str());
    const fs::path partDir = dir / "parts";
    fs::create_directories(partDir);
    std::vector<fs::path> parts;
    for (int i = 1; i <= 8; ++i)
        parts.push_back(partDir / ("part-" + std::to_string(i) + ".dts"));
    const std::int64_t whole = static_cast<std::int64_t>(fs::file_size(varying));
    parts.push_back(ddOut);
    const double duration = static_cast<double>(whole) / 4400 * 512 / 48000; // about: frames of 4.4 kB
    char every[32];
    std::snprintf(every, sizeof every, "%.3f", duration / 8 + 0.001);
    outcomes.split = Compare(
        ddOf(whole), {cli, "split", varying.string(), (partDir / "part-%d.dts").string(), "--every", every, "--force"},
        runs, parts);
    fs::remove_all(partDir);
    return outcomes;
}

// The jobs that keep a stream's timeline, each against dd conv=fsync of as
// many bytes as it writes: a delay of the 1 GiB varying stream, a repair of
// 128 MiB of 5.1 frames one in a hundred of them damaged, and a seamless
// join of eight 128 MiB pieces of the varying stream that overlap.
struct TimelineOutcomes
{
    Outcome delay, repair, seamless;
};

TimelineOutcomes BenchTimeline(const std::string &cli, const fs::path &dir, const fs::path &varying,
                               const fs::path &sample, std::int64_t frames, int runs)
{
    const fs::path out = dir / "timeline.out", ddOut = dir / "dd.out";
    const auto ddOf = [&](const fs::path &from, std::int64_t bytes) {
        return Command{"dd",         "if=" + from.string(), "of=" + ddOut.string(),
                       "bs=1M",      "iflag=count_bytes",   "count=" + std::to_string(bytes),
                       "conv=fsync", "status=none"};
    };
    const auto sizeOf = [&](const Command &command) {
        Run(command, 0);
        const auto size = static_cast<std::int64_t>(fs::file_size(out));
        fs::remove(out);
        return size;
    };
    TimelineOutcomes outcomes{};
    std::printf("delay %s by 1000 ms\n", varying.c_str());
    const Command delay = {cli, "delay", varying.string(), out.string(), "1000"};
    outcomes.delay = Compare(ddOf(varying, sizeOf(delay)), delay, runs, {out, ddOut});

    const fs::path pieceDir = dir / "pieces";
    fs::create_directories(pieceDir);
    Command seamless = {cli, "join", "--seamless", out.string()};
    for (std::int64_t i = 0; i < 8; ++i) {
        const fs::path piece = pieceDir / ("piece-" + std::to_string(i) + ".dts");
        const std::int64_t from = std::max<std::int64_t>(frames * i / 8 - 10, 0);
        Run({cli, "cut", varying.string(), piece.string(), std::to_string(from), std::to_string(frames * (i + 1) / 8)},
            0);
        seamless.push_back(piece.string());
    }
    std::printf("join --seamless 8 overlapping pieces of %s\n", varying.c_str());
    outcomes.seamless = Compare(ddOf(varying, sizeOf(seamless)), seamless, runs, {out, ddOut});
    fs::remove_all(pieceDir);

    const fs::path damaged = dir / "damaged.dts";
    std::printf("making %s\n", damaged.c_str());
    MakeBrokenFile(damaged, sample, 128 * kMiB / 2012, 100);
    std::printf("repair %s\n", damaged.c_str());
    const Command repair = {cli, "repair", damaged.string(), out.string()};
    outcomes.repair = Compare(ddOf(damaged, sizeOf(repair)), repair, runs, {out, ddOut});
    fs::remove(damaged);
    return outcomes;
}

void ReportTimeline(const TimelineOutcomes &timeline)
{
    Report("delay 1 GiB varying stream by 1 s / dd", timeline.delay, 1.3);
    Report("repair 128 MiB, 1% of frames damaged / dd", timeline.repair, 1.3);
    Report("join --seamless 8 x 128 MiB / dd", timeline.seamless, 1.3);
}

#ifdef QUARNEL_MEDIA_TIMER
// A film's DTS track in containers: extracted from 2 GiB Matroska and M2TS
// files that hold a video track too, against ffmpeg's stream copy; its
// frames estimated from its first and last packets, against ffprobe; and
// every frame measured, against the extraction. Timed through quarnel-cli
// (which loads the container module for them); quarnel-media-timer tells
// what loading libavformat alone costs.
struct MediaOutcomes
{
    Outcome mkvExtract, m2tsExtract, estimate, measure;
    double mkvUnsynced = 0, m2tsUnsynced = 0; // against ffmpeg without a sync
    std::int64_t estimateBytesRead = 0;
    long librariesRssKiB = 0; // of a process that loads libavformat and does nothing
};

MediaOutcomes BenchMedia(const std::string &cli, const fs::path &dir, const fs::path &sample, int runs)
{
    const std::string timer = QUARNEL_MEDIA_TIMER;
    const fs::path minute = dir / "minute.dts", base = dir / "minute.mkv";
    const fs::path mkv = dir / "film.mkv", m2ts = dir / "film.m2ts";
    std::printf("making %s and %s: video and a DTS track\n", mkv.c_str(), m2ts.c_str());
    MakeRepeated(minute, sample, 60);
    // A minute of video at about 15 Mbit/s (a picture with noise), a
    // keyframe a second, as films have about; then as many minutes as make
    // 2 GiB.
    Run({"ffmpeg",
         "-nostdin",
         "-v",
         "error",
         "-y",
         "-f",
         "lavfi",
         "-i",
         "testsrc2=s=640x360:r=25,noise=alls=20:allf=t",
         "-i",
         minute.string(),
         "-map",
         "0:v",
         "-map",
         "1:a",
         "-t",
         "60",
         "-c:v",
         "mpeg2video",
         "-q:v",
         "5",
         "-g",
         "25",
         "-c:a",
         "copy",
         base.string()},
        0);
    const auto minuteBytes = static_cast<std::int64_t>(fs::file_size(base));
    const std::string loops = std::to_string((2048 * kMiB + minuteBytes - 1) / minuteBytes - 1);
    for (const fs::path &file : {mkv, m2ts}) {
        Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-stream_loop", loops, "-i", base.string(), "-map", "0", "-c",
             "copy", file.string()},
            0);
    }
    fs::remove(minute);
    fs::remove(base);

    MediaOutcomes outcomes;
    const fs::path ffmpegOut = dir / "ffmpeg.dts", quarnelOut = dir / "quarnel.dts";
    // The extraction syncs what it writes before it puts it in place, as
    // every job does: against ffmpeg followed by a sync of its output, as
    // joining is timed against cat and sync; and, for what the sync costs,
    // against ffmpeg alone.
    const std::string copy = "ffmpeg -nostdin -v error -i \"$1\" -map 0:a:0 -c copy -f dts \"$2\"";
    for (const fs::path &file : {mkv, m2ts}) {
        const Command extract = {cli, "extract", file.string(), quarnelOut.string()};
        std::printf("extract the DTS track of %s / ffmpeg -c copy, then sync\n", file.c_str());
        (file == mkv ? outcomes.mkvExtract : outcomes.m2tsExtract) =
            Compare({"sh", "-c", copy + " && sync \"$2\"", "sh", file.string(), ffmpegOut.string()}, extract, runs,
                    {ffmpegOut, quarnelOut});
        std::printf("extract the DTS track of %s / ffmpeg -c copy\n", file.c_str());
        (file == mkv ? outcomes.mkvUnsynced : outcomes.m2tsUnsynced) =
            Compare({"sh", "-c", copy, "sh", file.string(), ffmpegOut.string()}, extract, runs, {ffmpegOut, quarnelOut})
                .ratio;
    }
    std::printf("estimate the DTS track of %s\n", mkv.c_str());
    outcomes.estimate = Compare({"ffprobe", "-v", "error", "-show_entries", "stream=duration", mkv.string()},
                                {cli, "info", mkv.string()}, runs * 4, {});
    const std::string estimate = "'" + cli + "' info --json '" + mkv.string() + "'";
    if (std::FILE *out = popen(estimate.c_str(), "r")) {
        char json[4096] = {};
        const std::size_t got = std::fread(json, 1, sizeof json - 1, out);
        const std::string text(json, got);
        if (const std::size_t at = text.find("\"bytes_read\":"); at != std::string::npos)
            outcomes.estimateBytesRead = std::atoll(text.c_str() + at + 13);
        pclose(out);
    }
    std::printf("measure every frame of the DTS track of %s\n", mkv.c_str());
    outcomes.measure = Compare({cli, "extract", mkv.string(), quarnelOut.string()},
                               {cli, "info", "--full", mkv.string()}, runs, {quarnelOut});
    fs::remove(mkv);
    fs::remove(m2ts);
    // Its usage: the libraries loaded, nothing read.
    outcomes.librariesRssKiB = Run({timer}, 2).maxRssKiB;
    return outcomes;
}

void ReportMedia(const MediaOutcomes &media)
{
    Report("extract DTS of 2 GiB mkv / ffmpeg -c copy + sync", media.mkvExtract, 1.0);
    std::printf("    / ffmpeg -c copy alone: %.2f\n", media.mkvUnsynced);
    Report("extract DTS of 2 GiB m2ts / ffmpeg -c copy + sync", media.m2tsExtract, 1.0);
    std::printf("    / ffmpeg -c copy alone: %.2f\n", media.m2tsUnsynced);
    Report("estimate of 2 GiB mkv / ffprobe", media.estimate, 1.0);
    Report("mebibytes that estimate reads (MiB)", static_cast<double>(media.estimateBytesRead) / kMiB, 8, "");
    Report("measure every frame of that track / extract", media.measure, 1.1);
    const long rss = std::max({media.mkvExtract.candidateRssKiB, media.m2tsExtract.candidateRssKiB,
                               media.estimate.candidateRssKiB, media.measure.candidateRssKiB});
    Report("peak memory of these (MiB)", static_cast<double>(rss) / 1024, 32, "");
    std::printf("    of which %.1f MiB are libavformat's and its libraries' loaded\n",
                static_cast<double>(media.librariesRssKiB) / 1024);
}
#endif

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: quarnel-bench QUARNEL_CLI WORK_DIR SAMPLE_5.1_STREAM [RUNS [media|timeline]]\n");
        return 2;
    }
    const std::string cli = fs::absolute(argv[1]).string();
    const fs::path dir = argv[2];
    const fs::path sample = argv[3];
    const int runs = argc > 4 ? std::atoi(argv[4]) : 5;
    const std::string_view only = argc > 5 ? argv[5] : "";
    if (only == "timeline") { // the jobs that keep a stream's timeline alone
        const fs::path varying = dir / "varying.dts";
        std::printf("making %s\n", varying.c_str());
        const std::int64_t count = MakeVaryingFile(varying, sample, 1024 * kMiB, false).frames;
        const TimelineOutcomes timeline = BenchTimeline(cli, dir, varying, sample, count, runs);
        fs::remove(varying);
        std::printf("\n");
        ReportTimeline(timeline);
        return failed ? 1 : 0;
    }
#ifdef QUARNEL_MEDIA_TIMER
    if (only == "media") { // the containers' figures alone
        const MediaOutcomes media = BenchMedia(cli, dir, sample, runs);
        std::printf("\n");
        ReportMedia(media);
        return failed ? 1 : 0;
    }
#endif

    const fs::path large = dir / "large.dts";   // 1 GiB of frames
    const fs::path medium = dir / "medium.dts"; // 256 MiB of frames
    const fs::path noSync = dir / "nosync.dts"; // 1 GiB, 0x7F then no sync word
    std::printf("making test streams in %s\n", dir.c_str());
    MakeFile(large, 1024 * kMiB, true);
    MakeFile(medium, 256 * kMiB, true);
    MakeFile(noSync, 1024 * kMiB, false);

    // The middle 90% of the large stream, on frame boundaries.
    const std::int64_t frames = 1024 * kMiB / kFrameSize;
    const std::int64_t from = frames / 20;
    const std::int64_t to = from + frames * 9 / 10;
    const fs::path cutOut = dir / "cut.dts", ddOut = dir / "dd.dts";
    std::printf("cut frames %lld to %lld of %s\n", static_cast<long long>(from), static_cast<long long>(to),
                large.c_str());
    const Outcome cut = Compare({"dd", "if=" + large.string(), "of=" + ddOut.string(), "bs=1M",
                                 "iflag=skip_bytes,count_bytes", "skip=" + std::to_string(from * kFrameSize),
                                 "count=" + std::to_string((to - from) * kFrameSize), "conv=fsync", "status=none"},
                                {cli, "cut", large.string(), cutOut.string(), std::to_string(from), std::to_string(to)},
                                runs, {cutOut, ddOut});

    std::printf("join %s four times\n", medium.c_str());
    const fs::path joinOut = dir / "join.dts", catOut = dir / "cat.dts";
    const std::string m = medium.string();
    const Outcome join = Compare({"sh", "-c",
                                  "cat '" + m + "' '" + m + "' '" + m + "' '" + m + "' > '" + catOut.string()
                                      + "' && sync '" + catOut.string() + "'"},
                                 {cli, "join", joinOut.string(), "-r", "4", m}, runs, {joinOut, catOut});

    // Process start dominates these; more runs steady the medians.
    std::printf("info on %s\n", large.c_str());
    const Outcome info = Compare({"head", "-c", "65536", large.string()}, {cli, "info", large.string()}, runs * 10, {});
    std::printf("info on %s\n", noSync.c_str());
    // info fails on this file, as it should: it is not a stream.
    const Outcome scan = Compare({"cat", noSync.string()}, {cli, "info", noSync.string()}, runs, {}, 1);

    // The streams above are done with: the disk holds one large file at a time.
    for (const fs::path &done : {large, medium, noSync})
        fs::remove(done);

    const fs::path varying = dir / "varying.dts"; // 1 GiB of frames of changing sizes
    std::printf("making %s\n", varying.c_str());
    const VaryingStream stream = MakeVaryingFile(varying, sample, 1024 * kMiB, true);
    const std::int64_t count = stream.frames;
    std::printf("info --full on %s (%lld frames)\n", varying.c_str(), static_cast<long long>(count));
    const Outcome full = Compare({"cat", varying.string()}, {cli, "info", "--full", varying.string()}, runs, {});

    const std::int64_t half = count / 2;
    const std::int64_t halfOffset = stream.offsets[static_cast<std::size_t>(half)];
    std::printf("cut frames %lld to %lld of %s\n", static_cast<long long>(half), static_cast<long long>(count),
                varying.c_str());
    const Outcome halfCut =
        Compare({"dd", "if=" + varying.string(), "of=" + ddOut.string(), "bs=1M", "iflag=skip_bytes,count_bytes",
                 "skip=" + std::to_string(halfOffset), "count=" + std::to_string(stream.end - halfOffset), "conv=fsync",
                 "status=none"},
                {cli, "cut", varying.string(), cutOut.string(), std::to_string(half), std::to_string(count)}, runs,
                {cutOut, ddOut});
    const JobOutcomes jobs = BenchJobs(cli, dir, varying, runs);
    const TimelineOutcomes timeline = BenchTimeline(cli, dir, varying, sample, count, runs);
    fs::remove(varying);

    const fs::path huge = dir / "huge.dts"; // 4 GiB of frames of changing sizes
    std::printf("making %s\n", huge.c_str());
    const std::int64_t hugeFrames = MakeVaryingFile(huge, sample, 4096 * kMiB, false).frames;
    std::printf("peak memory of info --full and of a cut of the second half of %s\n", huge.c_str());
    const Sample hugeInfo = Run({cli, "info", "--full", huge.string()}, 0);
    const Sample hugeCut = Run(
        {cli, "cut", huge.string(), cutOut.string(), std::to_string(hugeFrames / 2), std::to_string(hugeFrames)}, 0);
    fs::remove(cutOut);
    fs::remove(huge);

    // Damage everywhere: every third frame broken, the cut's 40,000 intact
    // frames checked as they pass, against dd writing as many bytes.
    const fs::path broken = dir / "broken.dts";
    std::printf("making %s\n", broken.c_str());
    const std::int64_t brokenBytes = MakeBrokenFile(broken, sample, 60000);
    std::printf("cut 40000 frames of %s\n", broken.c_str());
    const Outcome brokenCut =
        Compare({"dd", "if=" + broken.string(), "of=" + ddOut.string(), "bs=1M", "iflag=count_bytes",
                 "count=" + std::to_string(brokenBytes), "conv=fsync", "status=none"},
                {cli, "cut", "--full", broken.string(), cutOut.string(), "0", "40000"}, runs, {cutOut, ddOut});
    fs::remove(broken);

    // Crafted headers cost about one pass over the bytes.
    const fs::path crafted = dir / "crafted.dts";
    std::printf("making %s\n", crafted.c_str());
    MakeCraftedFile(crafted, sample, 128 * kMiB);
    std::printf("info --full on %s\n", crafted.c_str());
    const Outcome craftedInfo =
        Compare({"sha256sum", crafted.string()}, {cli, "info", "--full", crafted.string()}, runs, {});
    fs::remove(crafted);

    const AudioFigures audio = BenchAudio(cli, dir, sample, runs);
#ifdef QUARNEL_MEDIA_TIMER
    const MediaOutcomes media = BenchMedia(cli, dir, sample, runs);
#endif
#ifdef QUARNEL_DETAIL_TIMER
    // The detail strip redrawn across a 2-hour 5.1 stream: its worst
    // position against the 50 ms bound, the last line the timer prints.
    std::printf("detail strip at positions across 2 h 5.1\n");
    double detailRatio = 0;
    const std::string detail = std::string(QUARNEL_DETAIL_TIMER) + " '" + sample.string() + "' '" + dir.string() + "'";
    if (std::FILE *timer = popen(detail.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, timer))
            detailRatio = std::atof(line);
        pclose(timer);
    }
#endif

    std::printf("\n");
    Report("cut 90% of 1 GiB / dd conv=fsync", cut.ratio, 1.2, "");
    Report("join 4 x 256 MiB / cat + sync", join.ratio, 1.2, "");
    Report("info on 1 GiB stream / head -c 65536", info.ratio, 2.0, "");
    Report("info on 1 GiB without sync word / cat", scan.ratio, 1.5, "");
    Report("peak memory of cut (MiB)", cut.candidateRssKiB / 1024.0, 16, "");
    Report("peak memory of join (MiB)", join.candidateRssKiB / 1024.0, 16, "");
    Report("info --full on 1 GiB varying stream / cat", full.ratio, 1.3, "");
    Report("cut 2nd half of 1 GiB varying stream / dd", halfCut.ratio, 1.3, "");
    Report("core of 1 GiB varying stream / dd", jobs.core.ratio, 1.3, "");
    Report("convert 1 GiB varying stream to be14 / dd", jobs.convert.ratio, 1.3, "");
    Report("split 1 GiB varying stream in 8 / dd", jobs.split.ratio, 1.3, "");
    ReportTimeline(timeline);
    Report("peak memory of convert (MiB)", jobs.convert.candidateRssKiB / 1024.0, 16, "");
    Report("peak memory of info --full, 4 GiB varying (MiB)", hugeInfo.maxRssKiB / 1024.0, 16, "");
    Report("peak memory of cut, 4 GiB varying (MiB)", hugeCut.maxRssKiB / 1024.0, 16, "");
    Report("cut 40000 frames, every 3rd broken / dd", brokenCut.ratio, 3.0, "");
    Report("peak memory of that cut (MiB)", brokenCut.candidateRssKiB / 1024.0, 16, "");
    Report("info --full on 128 MiB crafted / sha256sum", craftedInfo.ratio, 2.0, "");

    Report("overview of 2 h 5.1 / ffmpeg decoding it", audio.overviewRatio, 0.1, "");
    Report("coarse overview of 2 h 5.1 (s)", audio.coarseSeconds, 1.0, " s");
    // verify decodes on every core: one core is no place for its bound.
    if (std::thread::hardware_concurrency() >= 2)
        Report("verify 2 h 5.1 / ffmpeg -v error -f null", audio.verifyRatio, 0.45, "");
    else
        std::printf("%-44s %8.2f   (one core: no bound)\n", "verify 2 h 5.1 / ffmpeg -v error -f null",
                    audio.verifyRatio);
#ifdef QUARNEL_DETAIL_TIMER
    Report("detail strip, worst of 82 views of 2 h 5.1 / 50 ms", detailRatio, 1.0, "");
#endif
#ifdef QUARNEL_MEDIA_TIMER
    ReportMedia(media);
#endif
    return failed ? 1 : 0;
}
