/*
 * Runs the quarnel-cli executable as a child process for each of its commands and checks the exit
 * status, standard output, standard error, peak resident size and the files left in a temporary
 * folder. Cli spawns it with pipes for both outputs and collects its rusage through wait4. Start
 * spawns it with its outputs discarded and its signals reset to their defaults, so the signal
 * tests can kill it mid-job, watch it through WritesIn and read its status through ShellStatus.
 * Exit status 0 is success, 1 a failing file or job, 2 a usage error, and 128 plus the number a
 * job ended by a signal. The container tests skip when ffmpeg is missing.
 */
#include "support/assets.h"
#include "support/containers.h"
#include "support/ffmpeg.h"
#include "support/frames.h"
#include "support/tempdir.h"

#include "jsonline.h"
#include "progressline.h"
#include "stream/position.h"
#include "stream/streamsource.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The child gets this process's environment, which posix_spawn takes explicitly.
extern char **environ;

namespace {

// What one run of the child gave: status stays -1 unless it exited normally, so a child ended by a
// signal never matches an expected 0, 1 or 2.
struct Result
{
    int status = -1;
    std::string out, err;
    long peakKiB = 0; // the largest resident size it had
};

// Reads until end of file or a read error, then closes fd. It returns only once every copy of the
// pipe's write end is closed, so the parent must close its own write ends before calling it.
std::string Drain(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// quarnel-cli's argv for args; the strings stay args'.
std::vector<char *> Argv(std::vector<std::string> &args)
{
    // The executable's path becomes argv[0] and is also the path posix_spawn runs. The pointers
    // point into args' own strings: args must outlive the result and must not be resized or
    // reassigned without refreshing the pointers.
    args.insert(args.begin(), QUARNEL_CLI);
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs quarnel-cli with args, its standard output to a file when one is
// named or to outputFd when given; its output is small enough for pipe
// buffers. program runs instead, with args after it, when given.
Result Cli(std::vector<std::string> args, const char *outputFile = nullptr, int outputFd = -1,
           const char *program = nullptr)
{
    std::vector<char *> argv = Argv(args);
    if (program) {
        // Reassigning the string may move its buffer, so argv's first pointer is taken again. The
        // child then sees program, then the original args; for the size-limit test that is
        // /bin/bash -c SCRIPT QUARNEL_CLI cut ..., which makes $0 the CLI's path.
        args.front() = program;
        argv.front() = args.front().data();
    }

    // Both pipes are made even when standard output goes to a file or to outputFd; the unused
    // stdout pipe then reads back empty once the child exits.
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to outputFile (opened without O_CREAT, so the file must exist, as
    // /dev/full and the prepared files do), else to outputFd, else to the pipe.
    if (outputFile)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile, O_WRONLY, 0);
    else if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The child keeps no copy of the read ends.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid;
    // posix_spawn, not posix_spawnp: QUARNEL_CLI (or program) must be a path, not a name looked up
    // in PATH.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The write ends are closed before this throw as well, so only the read ends stay open when
    // spawning fails.
    if (spawned != 0)
        throw std::runtime_error("cannot run quarnel-cli");

    Result result;
    // Standard output is read to its end before standard error is read at all; a child that filled
    // the stderr pipe while still writing stdout would block, which the outputs' small size rules
    // out.
    result.out = Drain(out[0]);
    result.err = Drain(err[0]);
    int status = 0;
    // Zeroed so that peakKiB is 0 if wait4 fills nothing; ru_maxrss is in KiB on Linux.
    struct rusage usage
    {
    };
    ::wait4(pid, &status, 0, &usage);
    // A child ended by a signal reports -1 rather than a shell-style 128 + n; the signal tests use
    // ShellStatus for that.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakKiB = usage.ru_maxrss;
    return result;
}

const std::string kStereo = SamplePath("tone-stereo-768k.dts").string();
const std::string kSurround = SamplePath("tone-5.1-1509k.dts").string();

// The expected figures follow from the frames: 188 frames of 1024 bytes are 192512 bytes, and 188
// × 512 / 48000 is 2.005333 s; 94 frames of 2012 bytes are 189128 bytes and 1.002667 s.
TEST(CliInfoTest, MeasuresTheSampleStreams)
{
    const Result r = Cli({"info", kStereo, kSurround});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              kStereo
                  + "\n"
                    "  DTS 2.0 · 48000 Hz · 768 kbit/s · 188 frames\n"
                    "  size:        192512 bytes\n"
                    "  frame size:  1024 bytes\n"
                    "  frames:      188\n"
                    "  duration:    2.005333 s  000:00:02:005 (00)\n"
                  + kSurround
                  + "\n"
                    "  DTS 5.1 · 48000 Hz · 1509 kbit/s · 94 frames\n"
                    "  size:        189128 bytes\n"
                    "  frame size:  2012 bytes\n"
                    "  frames:      94\n"
                    "  duration:    1.002667 s  000:00:01:002 (00)\n");
}

// Every broken input is reported on standard error in argument order, each line naming the file,
// while a good input given last is still measured.
TEST(CliInfoTest, SaysWhatIsWrongWithEachFile)
{
    TempDir dir;
    const auto text = dir.write("text.dts", "hello");
    const auto single = dir.write("single.dts", MakeStream(1, 100));
    const auto empty = dir.write("empty.dts", "");
    const auto twoSyncs = dir.write("two.dts", "\x7F\xFE\x80\x01\x7F\xFE\x80\x01");
    const auto fifo = dir / "fifo.dts"; // nobody writes to it: no waiting for a writer
    // A folder, a FIFO and a device each get their own message; opening the FIFO for reading would
    // block with no writer, so the CLI must tell it apart before reading.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // The empty string argument gets a message without a file name in front of it.
    const Result r = Cli({"info", (dir / "missing.dts").string(), dir.path().string(), text, single, empty, twoSyncs,
                          fifo, "/dev/null", "", kSurround});
    // One bad file or more makes the status 1 even though kSurround was measured.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "quarnel-cli: " + (dir / "missing.dts").string()
                  + ": File not found\n"
                    "quarnel-cli: "
                  + dir.path().string()
                  + ": Is a folder, not a stream\n"
                    "quarnel-cli: "
                  + text.string()
                  + ": Not a DTS stream: no frame header in its first 64 KiB, and its first byte is not 0x7F\n"
                    "quarnel-cli: "
                  + single.string()
                  + ": Not a DTS stream: there is no second sync word, so no frame size\n"
                    "quarnel-cli: "
                  + empty.string()
                  + ": Not a DTS stream: the file is empty\n"
                    "quarnel-cli: "
                  + twoSyncs.string()
                  + ": Not a DTS stream: there is no second sync word, "
                    "so no frame size\nIts second sync word is its last four bytes: no frame follows it.\n"
                    "quarnel-cli: "
                  + fifo.string()
                  + ": A pipe can't be measured: save it to a file first\n"
                    "quarnel-cli: /dev/null: A device can't be measured: save it to a file first\n"
                    "quarnel-cli: No such file (the file name given is empty)\n");
    // The good file's report still reaches standard output.
    EXPECT_NE(r.out.find("frames:      94"), std::string::npos);
}

TEST(CliInfoTest, Json)
{
    TempDir dir;
    const auto text = dir.write("a \"quoted\" name.dts", "hello");
    // With --json nothing goes to standard error: the failing file becomes an entry with an
    // "error" key, yet the status is still 1.
    const Result r = Cli({"info", "--json", kStereo, text});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    // nlohmann::json dump gives the expected escaping of each file name, including the quotes in
    // the second one.
    EXPECT_EQ(r.out,
              "[\n  {\"file\": " + nlohmann::json(kStereo).dump()
                  + ", \"size\": 192512, \"frame_size\": 1024, \"frames\": 188, "
                    "\"duration\": 2.005333333333333, \"timecode\": \"000:00:02:005 (00)\", "
                    "\"packing\": \"16-bit big-endian\", \"first_frame\": 0, \"sample_rate\": 48000, "
                    "\"channels\": \"2.0\", \"samples_per_frame\": 512, \"bit_rate\": 768, "
                    "\"frame_size_min\": 1024, \"frame_size_max\": 1024, \"extension\": false, "
                    "\"profile\": \"DTS\", \"bits_per_sample\": 16, \"full_channels\": \"2.0\", "
                    "\"full_sample_rate\": 48000, \"problems\": [], \"problem_count\": 0},\n"
                    "  {\"file\": "
                  + nlohmann::json(text.string()).dump()
                  + ", \"error\": \"Not a DTS stream: no frame header in its first 64 KiB, and its first byte is not "
                    "0x7F\"}\n]\n");
}

// 45 frames of 512 samples at 48 kHz play 480 ms exactly, which the time
// shows, not 479 ms.
TEST(CliInfoTest, TimesFromExactSampleCounts)
{
    TempDir dir;
    // The first 45 frames of the 1024-byte stereo sample, as one file.
    const auto file = dir.write("45.dts", ReadFile(kStereo).substr(0, 45 * 1024));
    const Result r = Cli({"info", file.string()});
    EXPECT_NE(r.out.find("  duration:    0.480000 s  000:00:00:480 (12)\n"), std::string::npos) << r.out;
    const Result json = Cli({"info", "--json", file.string()});
    EXPECT_EQ(nlohmann::json::parse(json.out).at(0)["timecode"], "000:00:00:480 (12)");
}

// info --json of one file, parsed.
nlohmann::json InfoJson(const std::string &file, std::vector<std::string> options = {})
{
    // Options go between --json and the file, in the order given.
    std::vector<std::string> args = {"info", "--json"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file);
    const Result r = Cli(args);
    // A failing run is reported here without stopping the caller, and parse then throws on output
    // that is not JSON.
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out).at(0);
}

TEST(CliInfoTest, JsonSaysWhatTheHeadersSay)
{
    const nlohmann::json null;
    // bitRate is a JSON value so that a case can hold 1411.2 kbit/s, a fraction, next to whole
    // numbers.
    const struct
    {
        const char *file;
        int frames;
        double duration;
        const char *packing;
        int rate;
        const char *channels;
        nlohmann::json bitRate;
        int frameSize, minSize, maxSize;
        bool extension;
    } cases[] = {
        {"tone-stereo-768k.dts", 188, 2.005333, "16-bit big-endian", 48000, "2.0", 768, 1024, 1024, 1024, false},
        {"tone-5.1-1509k.dts", 94, 1.002667, "16-bit big-endian", 48000, "5.1", 1509, 2012, 2012, 2012, false},
        {"tone-stereo-44k-1411k.dts", 173, 2.008526, "16-bit big-endian", 44100, "2.0", 1411.2, 2048, 2048, 2048,
         false},
        {"hd-variable-5.1.dts", 188, 2.005333, "16-bit big-endian", 48000, "5.1", 1509, 4264, 2424, 5192, true},
        {"tone-stereo-768k-le16.dts", 188, 2.005333, "16-bit little-endian", 48000, "2.0", 768, 1024, 1024, 1024,
         false},
        {"tone-stereo-44k-1411k-be14.dts", 173, 2.008526, "14-bit big-endian", 44100, "2.0", 1411.2, 2342, 2342, 2342,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const nlohmann::json json = InfoJson(SamplePath(c.file).string());
        EXPECT_EQ(json["size"], std::filesystem::file_size(SamplePath(c.file)));
        EXPECT_EQ(json["frames"], c.frames);
        // Within 5e-7 of the six-decimal figures in the table, e.g. 188 × 512 / 48000 = 2.0053333
        // against 2.005333.
        EXPECT_NEAR(json["duration"].get<double>(), c.duration, 5e-7);
        EXPECT_EQ(json["packing"], c.packing);
        EXPECT_EQ(json["first_frame"], 0);
        EXPECT_EQ(json["sample_rate"], c.rate);
        EXPECT_EQ(json["channels"], c.channels);
        EXPECT_EQ(json["samples_per_frame"], 512);
        EXPECT_EQ(json["bit_rate"], c.bitRate);
        EXPECT_EQ(json["frame_size"], c.frameSize);
        EXPECT_EQ(json["frame_size_min"], c.minSize);
        EXPECT_EQ(json["frame_size_max"], c.maxSize);
        EXPECT_EQ(json["extension"], c.extension);
        EXPECT_EQ(json["profile"], "DTS");
        EXPECT_EQ(json["full_channels"], c.channels);
        EXPECT_EQ(json["full_sample_rate"], c.rate);
        EXPECT_EQ(json["problems"], nlohmann::json::array());
    }

    // No valid header: measured by the sync distance, and only that is known.
    TempDir dir;
    // MakeStream(30, 100, 7) gives 3007 bytes: 30 frames of 100 plus 7 more. Only the sync
    // distance is known, so every header field is null, yet the duration 0.32 s equals 30 × 512 /
    // 48000.
    const nlohmann::json synced = InfoJson(dir.write("synced.dts", MakeStream(30, 100, 7)).string());
    EXPECT_EQ(synced, nlohmann::json::parse(R"({"file": ")" + (dir / "synced.dts").string() + R"j(",
        "size": 3007, "frame_size": 100, "frames": 30, "duration": 0.32, "timecode": "000:00:00:320 (08)",
        "packing": "16-bit big-endian", "first_frame": 0, "sample_rate": null, "channels": null,
        "samples_per_frame": null, "bit_rate": null, "frame_size_min": 100, "frame_size_max": 100,
        "extension": null, "profile": null, "bits_per_sample": null, "full_channels": null,
        "full_sample_rate": null, "problems": [], "problem_count": 0})j"));
}

TEST(CliInfoTest, ListsProblemsWithTheirOffsets)
{
    TempDir dir;
    // Three bytes of junk, ten whole stereo frames, then 300 bytes of an eleventh frame.
    const std::string frames = Join(Stereo48(), 0, 10);
    const auto file = dir.write("junk.dts", "abc" + frames + Stereo48()[10].substr(0, 300));

    const nlohmann::json json = InfoJson(file.string());
    EXPECT_EQ(json["first_frame"], 3);
    EXPECT_EQ(json["frames"], 10);
    // The partial frame's offset is 3 + 10 × 1024 = 10243; the leading junk is reported at offset
    // 0.
    EXPECT_EQ(json["problems"], nlohmann::json::parse(R"([
        {"offset": 0, "problem": "3 bytes before the first frame"},
        {"offset": 10243, "problem": "partial frame at byte 10243"}])"));

    const Result r = Cli({"info", file});
    EXPECT_EQ(r.status, 0);
    // The summary line joins the problems with commas; the problems field puts one per line,
    // indented under the first.
    EXPECT_NE(r.out.find("  DTS 2.0 · 48000 Hz · 768 kbit/s · 10 frames · 3 bytes before the first frame, "
                         "partial frame at byte 10243\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  problems:    3 bytes before the first frame\n"
                         "               partial frame at byte 10243\n"),
              std::string::npos)
        << r.out;
}

// Past 16 MiB a stream whose sampled frames agree is not read whole: only
// --full finds a broken frame between the samples.
TEST(CliInfoTest, FullFindsWhatSamplingMisses)
{
    TempDir dir;
    // 17 × 1024 frames of 1024 bytes are 17 MiB, past the 16 MiB read whole, and the stereo frames
    // repeat so the sampled ones agree.
    constexpr int kFrames = 17 * 1024;
    std::string stream;
    stream.reserve(std::size_t{kFrames} * 1024);
    for (int i = 0; i < kFrames; ++i)
        stream += Stereo48()[static_cast<std::size_t>(i) % Stereo48().size()];
    constexpr std::size_t kBroken = 1000;
    // Byte 1 of frame 1000 is zeroed, byte 1024001 of the file; the damage is reported at the
    // frame's start, 1024000.
    stream[kBroken * 1024 + 1] = 0; // its sync word
    const auto file = dir.write("long.dts", stream);

    const nlohmann::json sampled = InfoJson(file.string());
    // Sampled, the count is file size over frame size and no problem shows.
    EXPECT_EQ(sampled["frames"], kFrames);
    EXPECT_EQ(sampled["problems"], nlohmann::json::array());

    const nlohmann::json full = InfoJson(file.string(), {"--full"});
    // --full drops the damaged frame from the count.
    EXPECT_EQ(full["frames"], kFrames - 1);
    EXPECT_EQ(full["problems"],
              nlohmann::json::parse(R"([{"offset": 1024000, "problem": "damaged frame at byte 1024000"}])"));
}

TEST(CliInfoTest, OutputThatCannotBeWrittenFails)
{
    // /dev/full accepts the open but fails every write with ENOSPC, reported as "Disk full"
    // against standard output.
    const Result r = Cli({"info", kStereo}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quarnel-cli: standard output: Disk full\n");

    // A pipe that nobody reads any more.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);
    // The child writes into a pipe whose read end is already closed: writes fail with EPIPE.
    // Status 1 rather than -1 means the child must exit on its own, not be ended by SIGPIPE.
    const Result closed = Cli({"info", kStereo}, nullptr, pipeEnds[1]);
    ::close(pipeEnds[1]);
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "quarnel-cli: standard output: Broken pipe\n");
}

// Past the size measured whole, with damage between the frames sampled:
// every job and every way of writing stops at the frame not as measured,
// says where and what --full would do, and leaves nothing behind.
TEST(CliJobsTest, DamageStopsEveryJobUnlessEveryFrameIsReadFirst)
{
    TempDir dir;
    constexpr int kFrames = 17 * 1024;
    // Builds a kFrames-frame stream from frames repeated in turn, breaks frame 1000's sync word
    // and writes it under name, returning its path and bytes.
    const auto damaged = [&](const std::vector<std::string> &frames, const char *name) {
        const std::size_t size = frames.front().size();
        std::string stream;
        stream.reserve(std::size_t{kFrames} * size);
        for (int i = 0; i < kFrames; ++i)
            stream += frames[static_cast<std::size_t>(i) % frames.size()];
        // size is each frame's length, so the broken byte is frame 1000's second: byte 1024001 for
        // the 1024-byte stereo frames.
        stream[1000 * size + 1] = 0; // frame 1000's sync word
        return std::pair{dir.write(name, stream).string(), stream};
    };
    const auto [source, stream] = damaged(Stereo48(), "long.dts");
    const auto [cdSource, cdStream] = damaged(CdFrames(Stereo44().size()), "long44.dts");
    const std::string target = (dir / "out.dts").string();
    const std::string advice = "\nNothing was written. With --full every frame is read first, "
                               "and damaged frames are left out.\n";
    // The expected refusal names frame 1000's offset, 1000 × bytes: 1024000 for the stereo stream,
    // 1792000 for the CD one.
    const auto fault = [&](const std::string &file, int bytes) {
        return "quarnel-cli: " + file + ": No frame starts at byte " + std::to_string(1000 * bytes)
            + " (frame 1000): the file has changed since it was measured, or is damaged there" + advice;
    };
    struct Case
    {
        std::vector<std::string> args;
        bool cd = false;
    };
    const std::vector<Case> cases = {
        {{"cut", source, target, "900", "1100"}},
        {{"cut", "--core-only", source, target, "900", "1100"}},
        {{"join", target, kStereo, source}},
        {{"join", "--core-only", target, "-r", "2", source}},
        {{"core", source, target}},
        {{"convert", source, target, "--packing", "le16"}},
        {{"convert", source, target, "--packing", "be14"}},
        {{"convert", source, target, "--packing", "le14", "--wav"}},
        {{"convert", source, target, "--packing", "be16", "--pad", "2048"}},
        {{"convert", cdSource, target, "--dts-cd"}, true},
        {{"split", source, (dir / "part-%d.dts").string(), "--at", "500,1500"}},
        {{"split", source, (dir / "part-%d.dts").string(), "--every", "1"}},
    };
    for (const Case &c : cases) {
        std::string line;
        for (const std::string &arg : c.args)
            line += arg + ' ';
        SCOPED_TRACE(line);
        // Every case touches frame 1000 while it runs and has no --full, so it must stop there.
        const Result refused = Cli(c.args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, c.cd ? fault(cdSource, 1792) : fault(source, 1024));
        // No target, part file or temporary file is left: only the two sources remain in the
        // folder.
        EXPECT_EQ(Listing(dir), (std::vector<std::string>{"long.dts", "long44.dts"}));
    }

    std::vector<std::string> full = cases.front().args;
    // The first case again with --full inserted right after the command name.
    full.insert(full.begin() + 1, "--full");
    const Result r = Cli(full);
    EXPECT_EQ(r.status, 0) << r.err;
    // With --full frame 1000 is left out of the index, so frames 900 to 1100 of the measured
    // stream are source frames 900 to 999 and 1001 to 1100: 200 frames of 1024 bytes.
    EXPECT_EQ(ReadFile(target), stream.substr(900 * 1024, 100 * 1024) + stream.substr(1001 * 1024, 100 * 1024));
}

TEST(CliCutTest, ASizeLimitIsAnErrorThatLeavesNothing)
{
    TempDir dir;
    const std::string target = (dir / "cut.dts").string();
    // bash's ulimit -f counts KiB: 50 KiB of the 188 KiB sample.
    const Result r = Cli({"-c", "ulimit -f 50 && exec \"$0\" \"$@\"", QUARNEL_CLI, "cut", kStereo, target, "0", "188"},
                         nullptr, -1, "/bin/bash");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quarnel-cli: " + target + ": File too large\n");
    // The folder must be empty: no partial target and no temporary file.
    EXPECT_EQ(Listing(dir), std::vector<std::string>{});
}

TEST(CliCutTest, TargetsThatAreFolders)
{
    TempDir dir;
    // "." is this test's working folder; both spellings of a folder are refused.
    for (const std::string &target : {std::string("."), dir.path().string()}) {
        const Result r = Cli({"cut", kStereo, target, "0", "1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "quarnel-cli: " + target + ": Is a folder\n");
    }
}

TEST(CliCutTest, WritesTheFramesFromUpToTo)
{
    TempDir dir;
    const Result r = Cli({"cut", kStereo, (dir / "cut.dts").string(), "10", "20"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // FROM 10 to TO 20 is ten frames: bytes 10240 to 20480 of the sample.
    EXPECT_EQ(ReadFile(dir / "cut.dts"), ReadFile(kStereo).substr(10 * 1024, 10 * 1024));
}

TEST(CliCutTest, RefusesBadRangesAndArguments)
{
    TempDir dir;
    const std::string target = (dir / "cut.dts").string();
    // The range rule every range error ends with, for the 188-frame sample.
    const std::string range = "the stream has 188 frames (0 <= FROM < TO <= 188)";
    const struct
    {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"cut", kStereo, target, "20", "20"}, 1, "quarnel-cli: " + kStereo + ": cannot cut frames 20 to 20: " + range},
        {{"cut", kStereo, target, "0", "189"}, 1, "quarnel-cli: " + kStereo + ": cannot cut frames 0 to 189: " + range},
        {{"cut", kStereo, target, "-1", "5"}, 1, "quarnel-cli: " + kStereo + ": cannot cut frames -1 to 5: " + range},
        {{"cut", kStereo, target, "1.5.2", "5"},
         2,
         "quarnel-cli: FROM '1.5.2' is not a frame number or a time [[H:]M:]S[.fff]"},
        {{"cut", kStereo, target, "1", "x"}, 2, "quarnel-cli: TO 'x' is not a frame number or a time [[H:]M:]S[.fff]"},
        {{"cut", kStereo, target, "1.5", "5"},
         1,
         "quarnel-cli: " + kStereo + ": cannot cut 1.5 to 5 (frames 141 to 5): " + range},
        {{"cut", kStereo, target, "3.0", "0:04"},
         1,
         "quarnel-cli: " + kStereo + ": cannot cut 3.0 to 0:04 (frames 188 to 188): " + range},
        {{"cut", kStereo, target, "1"}, 2, "quarnel-cli: cut needs SOURCE, TARGET, FROM and TO"},
        {{"cut", "--fast", kStereo, target, "1", "2"}, 2, "quarnel-cli: unknown option '--fast'"},
        {{"cut", (dir / "none.dts").string(), target, "0", "1"},
         1,
         "quarnel-cli: " + (dir / "none.dts").string() + ": File not found"},
        {{"cut", "--force", kStereo, "/dev/full", "0", "1"}, 1, "quarnel-cli: /dev/full: Disk full"},
    };
    // Only each message's first line is compared, whatever follows it.
    for (const auto &c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
    }
    // No case, including the /dev/full one, creates the target.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(CliCutTest, PositionsAreFrameNumbersOrTimes)
{
    const struct
    {
        const char *text;
        bool isTime;
        std::int64_t frame;
        double seconds;
    } good[] = {
        {"0", false, 0, 0},         {"120", false, 120, 0},          {"-1", false, -1, 0},
        {"+7", false, 7, 0},        {"1.0", true, 0, 1.0},           {"0.25", true, 0, 0.25},
        {"0:02", true, 0, 2},       {"1:02.5", true, 0, 62.5},       {"90:00", true, 0, 5400},
        {"1:00:00", true, 0, 3600}, {"01:02:03.5", true, 0, 3723.5}, {"100:59:59.999", true, 0, 363599.999},
    };
    for (const auto &c : good) {
        const auto position = quarnel::ParsePosition(c.text);
        ASSERT_TRUE(position) << c.text;
        EXPECT_EQ(position->isTime, c.isTime) << c.text;
        EXPECT_EQ(position->frame, c.frame) << c.text;
        EXPECT_DOUBLE_EQ(position->seconds, c.seconds) << c.text;
    }
    // Rejected: empty parts, a dot without digits on both sides, four fields, 60 in a bounded
    // field, a fraction before a colon, signed times, exponents, commas, hex, surrounding spaces,
    // two dots, inf and nan.
    for (const char *bad :
         {"",     "x",    "1.",    ".5",  "1:",  ":5",   "1::2", "1:2:3:4", "1:60",  "1:60:00", "1.5:00",
          "-1.0", "+1.0", "-0:01", "1e3", "1,5", "0x10", " 1",   "1 ",      "1.2.3", "inf",     "nan"})
        EXPECT_FALSE(quarnel::ParsePosition(bad)) << '"' << bad << '"';
}

// --snap-silence moves each end to the quietest boundary within that many
// seconds of it, says where, and cuts there: tone, a second of silence,
// tone, with the ends asked for in the tones beside the silence.
TEST(CliCutTest, SnapsEachEndToSilence)
{
    TempDir dir;
    const std::string tone = ReadFile(SamplePath("tone-stereo-768k.dts"));       // 188 frames of 1024 bytes
    const std::string silence = ReadFile(SamplePath("silence-stereo-768k.dts")); // 94
    const auto source = dir.write("gap.dts", tone + silence + tone);
    const std::string target = (dir / "cut.dts").string();
    // Within 0.5 s, 46.875 frames at 48 kHz, of frame 170 lies the silence's start at 188, and
    // within it of 300 lies frame 253, inside the silence of frames 188 to 281.
    const Result r = Cli({"cut", "--snap-silence", "0.5", source.string(), target, "170", "300"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Both ends within the silence, not at its edges, where the tone sounds
    // on one side.
    std::size_t from = 0, to = 0;
    // The output starts with "FROM: frame N" and carries a line "TO: frame N" after it.
    ASSERT_EQ(std::sscanf(r.out.c_str(), "FROM: frame %zu", &from), 1) << r.out;
    const auto second = r.out.find("\nTO: frame ");
    ASSERT_NE(second, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + second, "\nTO: frame %zu", &to), 1) << r.out;
    EXPECT_GT(from, 188u);
    EXPECT_LT(from, 188u + 94);
    EXPECT_GT(to, from);
    EXPECT_LT(to, 188u + 94);
    // How quiet each end is: a level, or none at all.
    EXPECT_NE(r.out.find(" dBFS\n") == std::string::npos ? r.out.find(", digital silence\n") : 0, std::string::npos)
        << r.out;
    // The cut is the frames between the two snapped ends, byte for byte.
    EXPECT_EQ(ReadFile(target), (tone + silence + tone).substr(from * 1024, (to - from) * 1024));
}

// A time picks the first frame that starts at or after it, by the stream's
// own rate: at 44.1 kHz frame n starts at n * 512 / 44100 s.
TEST(CliCutTest, CutsByTime)
{
    TempDir dir;
    const std::string target = (dir / "cut.dts").string();
    const std::string source = SamplePath("tone-stereo-44k-1411k.dts").string();
    const struct
    {
        const char *from, *to;
        std::size_t first, end;
    } cases[] = {
        {"0.5", "1.0", 44, 87},     // 43.07 and 86.13 frames in
        {"0:00.0", "10", 0, 10},    // a time and a frame number mixed
        {"0.0348", "1:00", 3, 173}, // frame 3 starts at 0.034830 s; a time past the end is the end
    };
    for (const auto &c : cases) {
        const Result r = Cli({"cut", "--force", source, target, c.from, c.to});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(target), Join(Stereo44(), c.first, c.end)) << c.from << " " << c.to;
    }
    // 1:00.5 and 1:01 both lie past the end, so both become frame 173 and the range is empty.
    const Result r = Cli({"cut", "--force", source, target, "1:00.5", "1:01"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "quarnel-cli: " + source
                  + ": cannot cut 1:00.5 to 1:01 (frames 173 to 173): "
                    "the stream has 173 frames (0 <= FROM < TO <= 173)\n");
}

// For every sample, in every packing and with frame sizes that vary: the
// cut holds exactly TO - FROM whole frames, byte for byte as they stand in
// the source.
TEST(CliCutTest, CutsTheMiddleOfEachSampleOnFrameBoundaries)
{
    TempDir dir;
    const std::string target = (dir / "middle.dts").string();
    for (const char *name : {"tone-stereo-768k.dts", "tone-5.1-1509k.dts", "tone-stereo-44k-1411k.dts",
                             "hd-variable-5.1.dts", "tone-stereo-768k-le16.dts", "tone-stereo-44k-1411k-be14.dts"}) {
        SCOPED_TRACE(name);
        const auto source = SamplePath(name);
        // The frame offsets come from the library's own index, so variable frame sizes and every
        // packing give the expected byte range.
        const auto index = quarnel::FrameIndex::Measure(source);
        // For 188 frames that is 47 to 141; for 173 it is 43 to 129.
        const std::int32_t from = index.frameCount() / 4, to = index.frameCount() * 3 / 4;
        const Result r = Cli({"cut", "--force", source, target, std::to_string(from), std::to_string(to)});
        ASSERT_EQ(r.status, 0) << r.err;

        const std::string expected =
            ReadFile(source).substr(static_cast<std::size_t>(index.frameOffset(from)),
                                    static_cast<std::size_t>(index.frameOffset(to) - index.frameOffset(from)));
        EXPECT_EQ(ReadFile(target), expected);
        // The cut is measured again in full: it must start with a frame and have no problem.
        const nlohmann::json json = InfoJson(target, {"--full"});
        EXPECT_EQ(json["frames"], to - from);
        EXPECT_EQ(json["first_frame"], 0);
        EXPECT_EQ(json["problems"], nlohmann::json::array());
    }
}

TEST(CliCutTest, ReplacesAnExistingTargetOnlyWithForce)
{
    TempDir dir;
    const std::string stream = MakeStream(30, 100);
    const auto source = dir.write("source.dts", stream);
    const auto target = dir.write("target.dts", "keep");

    // Without --force an existing target stays as it was.
    Result r = Cli({"cut", source, target, "0", "5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quarnel-cli: " + target.string() + ": File exists (use --force to replace it)\n");
    EXPECT_EQ(ReadFile(target), "keep");

    r = Cli({"cut", "--force", source, target, "0", "5"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile(target), stream.substr(0, 500));

    // A folder is never replaced, --force or not.
    for (const std::string &folder : {dir.path().string(), std::string(".")}) {
        r = Cli({"cut", "--force", source, folder, "0", "5"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "quarnel-cli: " + folder + ": Is a folder\n");
    }

    // The source is its own target, with --force after the operands: frames 10 to 12 of 100 bytes,
    // bytes 1000 to 1200, replace it, so the source must be read before it is replaced.
    r = Cli({"cut", source, source, "10", "12", "--force"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile(source), stream.substr(1000, 200));
}

TEST(CliJoinTest, JoinsInOrderWithRepeats)
{
    TempDir dir;
    const std::string a = MakeStream(4, 100, 3);
    const std::string b = MakeStream(2, 60);
    const auto pa = dir.write("a.dts", a);
    const auto pb = dir.write("b.dts", b);
    const auto target = (dir / "joined.dts").string();

    // "-r 3" repeats the next input three times and "-r 0" leaves it out: a three times, b once,
    // the last a not at all.
    Result r = Cli({"join", target, "-r", "3", pa, pb, "-r", "0", pa});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(target), a + a + a + b);

    // The old target is read as an input twice: b, then (a a a b) twice.
    r = Cli({"join", "--force", target, pb, "-r", "2", target});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(target), b + a + a + a + b + a + a + a + b);
}

TEST(CliJoinTest, OperandsAfterTwoDashesAreInputs)
{
    TempDir dir;
    const std::string a = MakeStream(4, 100);
    const std::string b = MakeStream(2, 60);
    dir.write("-a.dts", a);
    dir.write("-b.dts", b);
    const auto previous = std::filesystem::current_path();
    // The working folder changes so the dash names need no path; nothing between here and its
    // restoring can end the test early.
    std::filesystem::current_path(dir.path());
    const Result first = Cli({"join", "first.dts", "-r", "2", "--", "-a.dts"});
    // After "--" each operand is an input even if it starts with "-", so the second join is
    // first.dts twice (four a), then b, then a.
    const Result second = Cli({"join", "second.dts", "-r", "2", "first.dts", "--", "-b.dts", "-a.dts"});
    std::filesystem::current_path(previous);

    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(ReadFile(dir / "second.dts"), a + a + a + a + b + a);
}

TEST(CliJoinTest, MeasuresEveryInputBeforeWriting)
{
    TempDir dir;
    const auto a = dir.write("a.dts", MakeStream(4, 100));
    const auto text = dir.write("notes.txt", "not a stream");
    const std::string target = (dir / "joined.dts").string();

    // Both failing inputs are named, not only the first, before anything is written.
    const Result r = Cli({"join", target, a, text, (dir / "gone.dts").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "quarnel-cli: " + text.string()
                  + ": Not a DTS stream: no frame header in its first 64 KiB, and its first byte is not 0x7F\n"
                    "quarnel-cli: "
                  + (dir / "gone.dts").string() + ": File not found\n");
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(CliJoinTest, StreamsThatDontBelongTogether)
{
    TempDir dir;
    const std::string target = (dir / "joined.dts").string();
    const std::string stereo = SamplePath("tone-stereo-768k.dts").string();
    const std::string stereo44 = SamplePath("tone-stereo-44k-1411k.dts").string();
    const std::string stereoLe = SamplePath("tone-stereo-768k-le16.dts").string();
    const std::string surround = SamplePath("tone-5.1-1509k.dts").string();
    const std::string variable = SamplePath("hd-variable-5.1.dts").string();
    const std::string mixed = " (use --allow-mixed to join them anyway)";
    const std::string synced = dir.write("synced.dts", MakeStream(30, 100, 7)).string();
    const struct
    {
        std::vector<std::string> args;
        std::string err; // empty when joined
    } cases[] = {
        {{stereo, stereo44},
         stereo44 + ": cannot be joined to " + stereo + ": sample rates differ (48000 Hz and 44100 Hz)" + mixed},
        {{stereo, "-r", "2", surround, stereo44},
         surround + ": cannot be joined to " + stereo + ": channels differ (2.0 and 5.1)" + mixed
             + "\n"
               "quarnel-cli: "
             + stereo44 + ": cannot be joined to " + stereo + ": sample rates differ (48000 Hz and 44100 Hz)" + mixed},
        {{"--allow-mixed", stereo, surround}, ""},
        {{"--allow-mixed", stereo, stereoLe},
         stereoLe + ": cannot be joined to " + stereo
             + ": packings differ (16-bit big-endian and 16-bit little-endian)"},
        // A first input that knows no sample rate can't stand for the others.
        {{synced, stereo, stereo44},
         stereo44 + ": cannot be joined to " + stereo + ": sample rates differ (48000 Hz and 44100 Hz)" + mixed},
        {{"-r", "0", stereo, surround, variable}, ""}, // bit rates and frame sizes may differ
    };
    for (const auto &c : cases) {
        // The target is removed before each case so that its absence after a refusal is the case's
        // own doing.
        std::filesystem::remove(target);
        std::vector<std::string> args = {"join", target};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = Cli(args);
        if (c.err.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "quarnel-cli: " + c.err + "\n");
            EXPECT_FALSE(std::filesystem::exists(target));
        }
    }

    // The last join, measured afresh: every frame of both, timed right.
    const nlohmann::json json = InfoJson(target, {"--full"});
    EXPECT_EQ(json["frames"], 94 + 188);
    EXPECT_NEAR(json["duration"].get<double>(), (94 + 188) * 512 / 48000.0, 1e-9);
    EXPECT_EQ(json["frame_size"], 2012);
    EXPECT_EQ(json["frame_size_min"], 2012);
    EXPECT_EQ(json["frame_size_max"], 5192);
    EXPECT_EQ(json["problems"], nlohmann::json::array());
}

TEST(CliJoinTest, WholeFramesOnly)
{
    TempDir dir;
    const auto stereo = SamplePath("tone-stereo-768k.dts");
    // Three bytes that start a sync word, then the whole stereo sample.
    const auto junk = dir.write("junk3.dts", "\x7F\xFE\x80" + ReadFile(stereo));
    const std::string target = (dir / "j.dts").string();

    const Result r = Cli({"join", target, stereo.string(), junk.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The join carries whole frames only, so the three leading bytes are left out.
    EXPECT_EQ(ReadFile(target), ReadFile(stereo) + ReadFile(stereo));
    const nlohmann::json json = InfoJson(target, {"--full"});
    EXPECT_EQ(json["frames"], 2 * 188);
    EXPECT_EQ(json["problems"], nlohmann::json::array());
}

TEST(CliJoinTest, UsageErrors)
{
    const struct
    {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"join", "out.dts"}, "join needs a TARGET and at least one INPUT"},
        {{"join", "out.dts", "-r", "100000", kStereo}, "-r: '100000' is not a whole number from 0 to 99999"},
        {{"join", "out.dts", "-r", "-1", kStereo}, "-r: '-1' is not a whole number from 0 to 99999"},
        {{"join", "out.dts", "-r", "two", kStereo}, "-r: 'two' is not a whole number from 0 to 99999"},
        {{"join", "out.dts", "-r", "+2", kStereo}, "-r: '+2' is not a whole number from 0 to 99999"},
        {{"join", "out.dts", kStereo, "-r", "2"}, "-r COUNT must be followed by an INPUT"},
        {{"join", "out.dts", "-r", "2", "-r", "3", kStereo}, "-r COUNT is given twice for one INPUT"},
        {{"join", "-r", "2", "out.dts", kStereo}, "-r COUNT belongs before an INPUT, not before TARGET"},
        {{"join", "out.dts", kStereo, "-r"}, "-r: 1 required COUNT missing"},
        {{"merge", kStereo}, "unknown command 'merge'"},
        {{"split", kStereo}, "split needs SOURCE and PATTERN"},
        {{"split", kStereo, "p%d", "--at", "1", "--every", "2"},
         "split needs exactly one of --at T1,T2,..., --every T and --chapters FILE"},
        {{"split", kStereo, "p%d"}, "split needs exactly one of --at T1,T2,..., --every T and --chapters FILE"},
        {{"split", kStereo, "--at", "1"}, "split needs SOURCE and PATTERN"},
        {{"split", kStereo, "p%d%d", "--at", "1"},
         "PATTERN 'p%d%d' must hold exactly one number conversion such as %02d (%% for a percent sign)"},
        {{"split", kStereo, "p%d", "--at", "1,x"}, "boundary 'x' is not a frame number or a time [[H:]M:]S[.fff]"},
        {{"split", kStereo, "p%d", "--every", "0"}, "--every '0' is not a positive frame count or time"},
        {{"core", kStereo}, "core needs SOURCE and TARGET"},
        {{"convert", kStereo, "out.dts"}, "convert needs --packing be16|le16|be14|le14 or --dts-cd"},
        {{"convert", kStereo, "out.dts", "--wav"}, "convert needs --packing be16|le16|be14|le14 or --dts-cd"},
        {{"convert", kStereo, "out.dts", "--packing", "be15"}, "--packing: be15 not in {be16,le16,be14,le14}"},
        {{"convert", kStereo, "out.dts", "--dts-cd", "--wav"}, "--wav excludes --dts-cd"},
        {{"convert", kStereo, "out.dts", "--dts-cd", "--packing", "be16"}, "--packing excludes --dts-cd"},
        {{"convert", kStereo, "out.dts", "--packing", "be16", "--pad", "-8"}, "--pad: '-8' is not a number of bytes"},
        {{"--json", "info", kStereo}, "unknown command '--json'"},
        {{}, "no command given"},
        {{"info", "--force", kStereo}, "unknown option '--force'"},
        {{"info", "--json"}, "info needs at least one FILE"},
        {{"verify"}, "verify needs at least one FILE"},
        {{"cut", kStereo, "out.dts", "1", "2", "3"}, "cut needs SOURCE, TARGET, FROM and TO"},
        {{"cut", kStereo, "out.dts", "1", "2", "--", "3"}, "cut needs SOURCE, TARGET, FROM and TO"},
        {{"cut", "-a.dts", "out.dts", "1", "2"}, "unknown option '-a.dts'"},
    };
    for (const auto &c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, "quarnel-cli: " + c.err + "\nTry 'quarnel-cli --help' for more information.\n");
    }
}

// Bytes of frame 50's audio data (its bit allocation, past the header)
// inverted: the decoder rejects that frame and no other.
TEST(CliVerifyTest, ListsTheFramesTheDecoderRejects)
{
    TempDir dir;
    std::string bytes = ReadFile(kStereo);
    // Bytes 40 to 55 of frame 50 are inverted, past its header, so the frame still measures as a
    // frame.
    for (std::size_t i = 40; i < 56; ++i)
        bytes[50 * 1024 + i] = static_cast<char>(~bytes[50 * 1024 + i]);
    const auto damaged = dir.write("damaged.dts", bytes);

    Result r = Cli({"verify", kStereo, damaged.string()});
    // A rejected frame makes the status 1 but is reported on standard output, not standard error.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              kStereo
                  + "\n"
                    "  frames:      188, all decoded\n"
                  + damaged.string()
                  + "\n"
                    "  rejected:    frame 50 at byte 51200: Invalid bit allocation index\n"
                    "  frames:      188, 1 rejected by the decoder\n");

    // In JSON a missing file is an entry with "error", after the damaged file's entry.
    r = Cli({"verify", "--json", damaged.string(), (dir / "missing.dts").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "[\n"
              "  {\"file\": \""
                  + damaged.string()
                  + "\", \"frames\": 188, \"rejected\": [{\"frame\": 50, "
                    "\"offset\": 51200, \"error\": \"Invalid bit allocation index\"}], \"problems\": []},\n"
                    "  {\"file\": \""
                  + (dir / "missing.dts").string()
                  + "\", \"error\": \"File not found\"}\n"
                    "]\n");
}

// Every packing, 44.1 kHz and DTS-HD; bytes before the first frame are
// reported but are no failure, a frame cut short is.
TEST(CliVerifyTest, PassesTheSamplesAndFailsOnDamageBetweenFrames)
{
    std::vector<std::string> args = {"verify"};
    // The six samples cover every packing, 44.1 kHz and DTS-HD; none may be rejected.
    for (const char *name : {"tone-stereo-768k.dts", "tone-stereo-768k-le16.dts", "tone-stereo-44k-1411k-be14.dts",
                             "tone-stereo-44k-1411k.dts", "tone-5.1-1509k.dts", "hd-variable-5.1.dts"})
        args.push_back(SamplePath(name).string());
    Result r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("rejected"), std::string::npos);

    TempDir dir;
    // Three junk bytes before the surround sample: reported as a problem, status still 0.
    const auto lead = dir.write("lead.dts", "abc" + ReadFile(kSurround));
    r = Cli({"verify", lead.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  problems:    3 bytes before the first frame\n"), std::string::npos) << r.out;

    const std::string stereo = ReadFile(kStereo);
    // Dropping the last 100 bytes leaves 187 whole frames and a partial one, and that fails.
    const auto cutShort = dir.write("short.dts", stereo.substr(0, stereo.size() - 100));
    r = Cli({"verify", cutShort.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("  frames:      187, all decoded\n  problems:    partial frame"), std::string::npos) << r.out;
}

// Frames the decoder rejects one and all, 175,000 of them: a stereo frame
// whose header claims 96 bytes, cut there, 16 MiB of it. verify prints
// each rejection as it is found, the lists complete, and holds none of them.
TEST(CliVerifyTest, PrintsEveryRejectionWithoutHoldingThem)
{
    TempDir dir;
    std::string frame = ReadFile(kStereo).substr(10 * 1024, 96);
    // FSIZE, the frame's length less one, is bits 14 to 27 after the sync word.
    std::uint32_t fields = 0;
    // Bytes 4 to 7 are read as one big-endian word, so bits 14 to 27 after the sync word are its
    // bits 17 down to 4.
    for (int i = 4; i < 8; ++i)
        fields = fields << 8 | static_cast<unsigned char>(frame[i]);
    // The 14-bit field takes 95, a frame length of 96 bytes less one; the word is then written
    // back into bytes 7 down to 4.
    fields = (fields & ~(0x3FFFu << 4)) | (95u << 4);
    for (int i = 7; i >= 4; --i, fields >>= 8)
        frame[i] = static_cast<char>(fields & 0xFF);
    // 16 MiB / 96 is 174762 whole frames, the count the text summary shows.
    constexpr int kFrames = (16 << 20) / 96;
    const std::string file = (dir / "rejected.dts").string();
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < kFrames; ++i)
            out << frame;
    }
    // A child started by posix_spawn shares this process's memory until it
    // runs quarnel-cli, and its peak counts this one's: the outputs go to
    // files, read once both have run.
    const auto json = dir.write("json.txt", ""), text = dir.write("text.txt", "");
    const Result jsonRun = Cli({"verify", "--json", file}, json.c_str());
    const Result textRun = Cli({"verify", file}, text.c_str());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // 64 MiB in KiB; the bound is not checked under a sanitizer, whose shadow memory counts in the
    // peak.
    EXPECT_LT(jsonRun.peakKiB, 64 * 1024);
    EXPECT_LT(textRun.peakKiB, 64 * 1024);
#endif

    EXPECT_EQ(jsonRun.status, 1);
    EXPECT_EQ(jsonRun.err, "");
    // ordered_json keeps the keys in the order written, which the next check relies on.
    const nlohmann::ordered_json result = nlohmann::ordered_json::parse(ReadFile(json)).at(0);
    std::vector<std::string> keys;
    for (const auto &[key, value] : result.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "frames", "rejected", "problems"}));
    const auto &rejected = result["rejected"];
    ASSERT_EQ(rejected.size(), std::size_t{kFrames});
    // Every 9973rd entry is checked: each rejected frame starts at 96 × its number.
    for (std::size_t i = 0; i < rejected.size(); i += 9973)
        ASSERT_EQ(rejected[i]["offset"], 96 * rejected[i]["frame"].get<std::int64_t>()) << rejected[i];
    EXPECT_EQ(rejected.back()["frame"], kFrames - 1);

    EXPECT_EQ(textRun.status, 1);
    const std::string lines = ReadFile(text);
    // One line naming the file, one per rejected frame, and the summary: kFrames + 2.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), kFrames + 2);
    EXPECT_TRUE(lines.ends_with("  frames:      174762, 174762 rejected by the decoder\n"));
}

TEST(CliJobsTest, CoreConvertAndSplit)
{
    TempDir dir;
    const std::string hd = SamplePath("hd-variable-5.1.dts").string();
    const std::string core = (dir / "core.dts").string();
    Result r = Cli({"core", hd, core});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto cores = SampleFrames("hd-variable-5.1.dts");
    std::string expected;
    for (const std::string &frame : cores)
        expected += frame.substr(0, 2012);
    EXPECT_EQ(ReadFile(core), expected);
    EXPECT_EQ(Cli({"core", hd, core}).err, "quarnel-cli: " + core + ": File exists (use --force to replace it)\n");

    // --core-only of a cut and a join.
    r = Cli({"cut", "--core-only", hd, (dir / "cut.dts").string(), "10", "12"});
    EXPECT_EQ(r.status, 0) << r.err;
    // With --core-only the cut holds frames 10 and 11 of the core stream, bytes 20120 to 24144.
    EXPECT_EQ(ReadFile(dir / "cut.dts"), expected.substr(10 * 2012, 2 * 2012));
    r = Cli({"join", "--core-only", (dir / "joined.dts").string(), "-r", "2", hd, kSurround});
    EXPECT_EQ(r.status, 0) << r.err;
    // Both HD inputs are repeated as cores; the plain surround input is added as it is.
    EXPECT_EQ(ReadFile(dir / "joined.dts"), expected + expected + ReadFile(kSurround));

    // To 14-bit little-endian in 2048-byte slots and back.
    r = Cli({"convert", kStereo, (dir / "le14.dts").string(), "--packing", "le14", "--pad", "2048"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each of the 188 frames sits in its own 2048-byte slot.
    EXPECT_EQ(std::filesystem::file_size(dir / "le14.dts"), 188u * 2048);
    r = Cli({"convert", kStereo, (dir / "le14.dts").string(), "--packing", "le14", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Cli({"convert", (dir / "le14.dts").string(), (dir / "back.dts").string(), "--packing", "be16"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Converting back to 16-bit big-endian restores the original bytes, the padding removed.
    EXPECT_EQ(ReadFile(dir / "back.dts"), ReadFile(kStereo));
    // Out of a WAV file and back.
    r = Cli({"convert", kStereo, (dir / "be16.wav").string(), "--packing", "be16", "--wav"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Cli({"convert", (dir / "be16.wav").string(), (dir / "unwrapped.dts").string(), "--packing", "be16"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "unwrapped.dts"), ReadFile(kStereo));
    // Frames that fill no whole 4-byte sample of a WAV file are followed by
    // zeros there, and read back as they went in.
    const std::string odd = SamplePath("tone-stereo-44k-1411k.dts").string();
    r = Cli({"convert", odd, (dir / "le14.wav").string(), "--packing", "le14", "--wav"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Cli({"convert", (dir / "le14.wav").string(), (dir / "odd.dts").string(), "--packing", "be16"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The 44.1 kHz sample goes to 14-bit in WAV and back to the original bytes, whatever zeros
    // fill its last 4-byte sample.
    EXPECT_EQ(ReadFile(dir / "odd.dts"), ReadFile(odd));
    r = Cli({"convert", kStereo, (dir / "cd.wav").string(), "--dts-cd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quarnel-cli: " + kStereo + ": A DTS CD holds 44100 Hz streams only; this one is 48000 Hz\n");

    // Split at chapters, each part's rounding said.
    const auto chapters = dir.write("chapters.txt", "CHAPTER01=00:00:00.000\nCHAPTER02=00:00:01.000\n");
    const std::string pattern = (dir / "part-%02d.dts").string();
    r = Cli({"split", kStereo, pattern, "--chapters", chapters.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // 1.000 s is 93.75 frames in, so part 2 starts at frame 94, at 94 × 512 / 48000 = 1.002667 s:
    // 2.667 ms after the time asked.
    EXPECT_EQ(r.out,
              (dir / "part-01.dts").string() + ": frames 0 to 94, from 0.000000 s (0.000000 s asked, +0.000 ms)\n"
                  + (dir / "part-02.dts").string()
                  + ": frames 94 to 188, from 1.002667 s (1.000000 s asked, +2.667 ms)\n");
    EXPECT_EQ(ReadFile(dir / "part-01.dts") + ReadFile(dir / "part-02.dts"), ReadFile(kStereo));
    r = Cli({"split", kStereo, pattern, "--at", "50"});
    EXPECT_EQ(r.status, 1);
    // Both existing parts are named, and neither is replaced without --force.
    EXPECT_EQ(r.err,
              "quarnel-cli: " + (dir / "part-01.dts").string()
                  + ": File exists (use --force to replace it)\n"
                    "quarnel-cli: "
                  + (dir / "part-02.dts").string() + ": File exists (use --force to replace it)\n");
    r = Cli({"split", kStereo, pattern, "--force", "--chapters", dir.path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quarnel-cli: " + dir.path().string() + ": Is a folder\n");
}

// A stream of count frames, each in a slot of 64 KiB whose zeros are holes:
// a large stream that takes little room.
constexpr std::int64_t kSparseSlot = 64 * 1024;

// Writes count stereo frames in turn, each at the start of its own 64 KiB slot, into a new or
// emptied file.
void WriteSparseStream(const std::filesystem::path &path, std::int64_t count)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string &frame = Stereo48()[static_cast<std::size_t>(i) % Stereo48().size()];
        // pwrite at i × kSparseSlot leaves the gap since the previous frame unwritten.
        ASSERT_EQ(::pwrite(fd, frame.data(), frame.size(), i * kSparseSlot), static_cast<ssize_t>(frame.size()));
    }
    // Extends the file to a whole last slot, so its size is exactly count × 64 KiB.
    ASSERT_EQ(::ftruncate(fd, count * kSparseSlot), 0);
    ::close(fd);
}

// Memory does not grow with the input: every job on a 1 GiB stream (frames
// in 64 KiB slots, the file sparse) stays well within a fixed bound.
TEST(CliJobsTest, MemoryStaysBoundedWhateverTheInputsSize)
{
    TempDir dir;
    // 1 GiB / 64 KiB is 16384 frames.
    constexpr std::int64_t kFrames = (std::int64_t{1} << 30) / kSparseSlot;
    const auto source = dir / "large.dts";
    WriteSparseStream(source, kFrames);
    const std::string large = source.string();
    const std::string parts = (dir / "part-%d.dts").string();
    const std::vector<std::vector<std::string>> jobs = {
        {"info", "--full", large},
        {"cut", "--force", large, "/dev/null", "0", std::to_string(kFrames)},
        {"cut", "--force", "--core-only", large, "/dev/null", "1", std::to_string(kFrames)},
        {"join", "--force", "/dev/null", large, kStereo, large},
        {"convert", "--force", large, "/dev/null", "--packing", "le14"},
        {"convert", "--force", kStereo, "/dev/null", "--packing", "be16", "--pad", "65536"},
        {"core", "--force", large, "/dev/null"},
        {"split", kStereo, parts, "--every", "0.0000001"},
        {"verify", large},
    };
#ifdef __SANITIZE_ADDRESS__
    // Skipped before the jobs run, so the large file is written but not used.
    GTEST_SKIP() << "a sanitizer's shadow memory is no measure of a job's own";
#endif
    constexpr long kBoundKiB = 64 * 1024;
    // A child's peak counts its parent's at the moment it was spawned: this
    // process must be small for the figure to be the job's own (as it is when
    // the test runs alone, as CTest runs it).
    struct rusage self
    {
    };
    ::getrusage(RUSAGE_SELF, &self);
    // The test's own peak must be below half the bound, 32 MiB, or the children's figures could be
    // this process's.
    if (self.ru_maxrss >= kBoundKiB / 2)
        GTEST_SKIP() << "this process is too large for its children's peaks to be their own; run the test alone";
    for (const auto &job : jobs) {
        std::string line;
        for (const std::string &arg : job)
            line += arg + ' ';
        SCOPED_TRACE(line);
        const Result r = Cli(job);
        EXPECT_EQ(r.status, 0) << r.err;
        // Each job's peak, in KiB, must stay below 64 MiB on a 1 GiB input.
        EXPECT_LT(r.peakKiB, kBoundKiB);
    }
}

// A split is one transaction: its parts are in place together or not at
// all, and files it would replace are touched only then.
TEST(CliJobsTest, ASplitPutsAllItsPartsInPlaceOrNone)
{
    TempDir dir;
    for (const char *folder : {"d1", "d2", "same/1", "same/2"})
        std::filesystem::create_directories(dir / folder);
    dir.write("d1/x.dts", "precious");
    dir.write("d2/x.dts", "precious");
    const auto before = Listing(dir);
    struct Case
    {
        std::vector<std::string> args;
        std::string err;
        const char *output = nullptr;
    };
    const std::string d = dir.path().string() + "/";
    const std::vector<Case> cases = {
        {{"split", "--force", kStereo, d + "d%d/x.dts", "--at", "50,100"},
         "quarnel-cli: " + d + "d3/x.dts: No such folder: " + d + "d3\n"},
        {{"split", kStereo, d + "same/%d/../x.dts", "--at", "50"},
         "quarnel-cli: " + d + "same/2/../x.dts: Two parts name one file, " + d + "same/1/../x.dts\n"},
        {{"split", kStereo, d + "part-%d.dts", "--at", "50"}, "quarnel-cli: standard output: Disk full\n", "/dev/full"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.err);
        const Result r = Cli(c.args, c.output);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        // The folder is as before, and the two files --force would replace keep their bytes.
        EXPECT_EQ(Listing(dir), before);
        EXPECT_EQ(ReadFile(dir / "d1/x.dts"), "precious");
        EXPECT_EQ(ReadFile(dir / "d2/x.dts"), "precious");
    }
}

TEST(CliJobsTest, JoinAsksBeforeMixingProfiles)
{
    TempDir dir;
    std::string lossless;
    for (std::size_t n = 0; n < 4; ++n)
        lossless += Surround()[n] + AssetBlock(Asset{0x210, 24, 12, 8, 0x004F}, 400);
    const auto hd = dir.write("hd.dts", lossless);
    const std::string target = (dir / "joined.dts").string();
    Result r = Cli({"info", hd.string()});
    // With the block the stream reads as DTS-HD MA 7.1 over a 5.1 core.
    EXPECT_NE(r.out.find("  DTS-HD MA 7.1 · 24-bit · 48000 Hz (core 5.1 · 1509 kbit/s) · 4 frames\n"),
              std::string::npos);
    r = Cli({"join", target, hd.string(), kSurround});
    EXPECT_EQ(r.status, 1);
    // The refusal suggests --core-only as well as --allow-mixed.
    EXPECT_EQ(r.err,
              "quarnel-cli: " + kSurround + ": cannot be joined to " + hd.string()
                  + ": profiles differ (DTS-HD MA and DTS) (use --allow-mixed to join them anyway); "
                    "--core-only joins their cores\n");
    EXPECT_EQ(Cli({"join", "--core-only", target, hd.string(), kSurround}).status, 0);
    // --core-only keeps the four surround frames as they were, then the plain surround sample.
    EXPECT_EQ(ReadFile(target), Join(Surround(), 0, 4) + ReadFile(kSurround));
}

TEST(CliTimelineTest, DelaysByWholeFrames)
{
    TempDir dir;
    const std::string target = (dir / "delayed.dts").string();
    Result r = Cli({"delay", kStereo, target, "100"});
    EXPECT_EQ(r.status, 0) << r.err;
    // At 512 / 48000 s a frame lasts 10.667 ms: 100 ms is 9.375 frames, so 9 frames, 96 ms, with 4
    // ms left over.
    EXPECT_EQ(r.out,
              target
                  + "\n  9 silent frames written before the stream: a delay of +96.000 ms (+100.000 ms "
                    "asked, +4.000 ms remaining)\n");
    EXPECT_EQ(ReadFile(target).size(), (188 + 9) * 1024u);

    r = Cli({"delay", "--force", kStereo, target, "-50", "--end", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // -50 ms is 4.6875 frames, so 5 frames dropped, -53.333 ms. --end 1 keeps 93.75 frames rounded
    // to 94, 1.002667 s, so 188 - 5 - 94 = 89 are dropped at the end.
    EXPECT_EQ(r.out,
              target
                  + "\n  5 frames left out at the start: a delay of -53.333 ms (-50.000 ms asked, +3.333 ms "
                    "remaining)\n  89 frames left out at the end: 1.002667 s long (1.000000 s asked, -2.667 "
                    "ms remaining)\n");
    // What is left is frames 5 to 98 of the sample: 94 frames.
    EXPECT_EQ(ReadFile(target), ReadFile(kStereo).substr(5 * 1024, 94 * 1024));

    // A DTS-HD stream's silence is its core alone, and the user is told.
    r = Cli({"delay", "--force", SamplePath("hd-variable-5.1.dts").string(), target, "20"});
    EXPECT_EQ(r.status, 0) << r.err;
    // 20 ms is 1.875 frames, so 2 silent frames.
    EXPECT_NE(r.out.find("\n  The 2 silent frames carry the core of the DTS-HD stream only: they play at core "
                         "quality\n"),
              std::string::npos)
        << r.out;

    r = Cli({"delay", "--force", kStereo, target, "-3000"});
    EXPECT_EQ(r.status, 1);
    // -3000 ms would drop 281.25 frames, more than the 188 there are.
    EXPECT_EQ(r.err, "quarnel-cli: " + kStereo + ": A delay of -3000.000 ms leaves out every frame: there are 188\n");
    // Usage errors: an exponent, an --end of 0, --gap-ms without --seamless, and a negative gap.
    for (const auto &args : {std::vector<std::string>{"delay", kStereo, target, "1e3"},
                             {"delay", kStereo, target, "10", "--end", "0"},
                             {"join", "--gap-ms", "10", target, kStereo, kStereo},
                             {"join", "--seamless", "--gap-ms", "-1", target, kStereo, kStereo}}) {
        r = Cli(args);
        EXPECT_EQ(r.status, 2) << args.back() << r.err;
    }
}

// Damage in three places of the stereo sample: frame 30's audio data (the
// decoder rejects it), frame 80's sync word (its bytes belong to no frame),
// and the end of frame 130 up to frame 133 zeroed (the decoder rejects 130,
// 131 and 132 are damaged bytes). The repair plays as long as the intact
// stream, and as it did outside the stretches replaced; the decoder's
// filter bank plays the frame before each stretch into its first silent
// frame, and the silence into the first frame after it.
TEST(CliTimelineTest, RepairKeepsTheTimeline)
{
    TempDir dir;
    std::string bytes = ReadFile(kStereo);
    for (std::size_t i = 40; i < 56; ++i)
        bytes[30 * 1024 + i] = static_cast<char>(~bytes[30 * 1024 + i]);
    // Inverting frame 80's first byte breaks its sync word, so its 1024 bytes, from byte 81920,
    // belong to no frame.
    bytes[80 * 1024] = static_cast<char>(~bytes[80 * 1024]);
    // Zeros from byte 600 of frame 130 to byte 8 of frame 132: frame 130 loses its end, frames 131
    // and 132 their sync words.
    std::fill(bytes.begin() + 130 * 1024 + 600, bytes.begin() + 132 * 1024 + 8, '\0');
    const auto damaged = dir.write("damaged.dts", bytes);
    const std::string target = (dir / "repaired.dts").string();

    Result r = Cli({"repair", damaged.string(), target});
    EXPECT_EQ(r.status, 0) << r.err;
    // With frame 80's bytes out of the index, source frame 130 is measured as frame 129. The times
    // are frame starts: 30, 80, 130 and 131 frames of 10.667 ms give 0.320, 0.853, 1.387 and 1.397
    // s. Five silent frames in all keep the 188 frames.
    EXPECT_EQ(r.out,
              target
                  + "\n"
                    "  0:00.320: 1 silent frame for frame 30, which the decoder rejects: Invalid bit "
                    "allocation index\n"
                    "  0:00.853: 1 silent frame for 1024 damaged bytes at byte 81920\n"
                    "  0:01.387: 1 silent frame for frame 129, which the decoder rejects: DSYNC check failed\n"
                    "  0:01.397: 2 silent frames for 2048 damaged bytes at byte 134144\n"
                    "  5 silent frames in all: the repaired stream has 188 frames, playing 2.005333 s\n");
    // The repaired stream has nothing for verify to reject.
    r = Cli({"verify", target});
    EXPECT_EQ(r.status, 0) << r.out;

    r = Cli({"repair", "--force", kStereo, target});
    EXPECT_EQ(r.status, 0);
    // An undamaged stream is still written, with a line saying nothing was replaced.
    EXPECT_EQ(r.out, target + "\n  Nothing to replace: no damaged bytes, and the decoder rejects no frame\n");

    // One silent frame is said as one.
    std::string once = ReadFile(kStereo);
    once[80 * 1024] = static_cast<char>(~once[80 * 1024]);
    r = Cli({"repair", "--force", dir.write("once.dts", once).string(), target});
    EXPECT_EQ(r.status, 0) << r.err;
    // The total uses the singular for one frame.
    EXPECT_NE(r.out.find("\n  1 silent frame in all: the repaired stream has 188 frames, playing 2.005333 s\n"),
              std::string::npos)
        << r.out;

    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    // The target is written from the three-place damage again, since the later runs replaced it.
    Cli({"repair", "--force", damaged.string(), target});
    const Decoded intact = Decode(dir, kStereo);
    const Decoded repaired = Decode(dir, target);
    EXPECT_EQ(repaired.errors, "");
    ASSERT_EQ(repaired.samples.size(), intact.samples.size());
    // Both decodings have the same length, so each frame is one 188th of the samples.
    const std::size_t perFrame = intact.samples.size() / 188;
    for (std::size_t frame = 0; frame < 188; ++frame) {
        const bool replaced = frame == 30 || frame == 80 || (frame >= 130 && frame <= 132);
        const bool after = frame == 31 || frame == 81 || frame == 133;
        const auto at = intact.samples.begin() + static_cast<std::ptrdiff_t>(frame * perFrame);
        const auto there = repaired.samples.begin() + static_cast<std::ptrdiff_t>(frame * perFrame);
        // Frames 131 and 132 follow a silent frame and precede one, so they decode to zeros.
        if (frame == 131 || frame == 132) {
            EXPECT_TRUE(std::all_of(there, there + static_cast<std::ptrdiff_t>(perFrame), [](float s) {
                return s == 0.0f;
            })) << frame;
        } else if (!replaced && !after) {
            EXPECT_TRUE(std::equal(at, at + static_cast<std::ptrdiff_t>(perFrame), there)) << frame;
        }
    }
}

TEST(CliTimelineTest, CutsOnVideoFramesAndJoinsSeamlessly)
{
    TempDir dir;
    const std::string cut = (dir / "cut.dts").string();
    Result r = Cli({"cut", "--fps", "25", kStereo, cut, "00:00:00:05", "00:00:00:07"});
    EXPECT_EQ(r.status, 0) << r.err;
    // At 25 fps picture 5 is at 0.2 s, 18.75 frames in, so frame 19 at 0.202667 s; picture 7 is at
    // 0.28 s, 26.25 frames in, so frame 26 at 0.277333 s. Each end goes to the nearest frame.
    EXPECT_EQ(r.out,
              cut
                  + "\n"
                    "  00:00:00:05 at 25 fps: frame 19, which starts at 0.202667 s (+2.667 ms from the picture)\n"
                    "  00:00:00:07 at 25 fps: frame 26, which starts at 0.277333 s (-2.667 ms from the picture)\n");
    // Frames 19 to 25: 7 frames of 1024 bytes.
    EXPECT_EQ(ReadFile(cut), ReadFile(kStereo).substr(19 * 1024, 7 * 1024));
    r = Cli({"cut", "--force", kStereo, cut, "00:00:00:05", "10"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("(a time code HH:MM:SS:FF needs --fps)"), std::string::npos) << r.err;
    // A semicolon time code is refused at 25 fps.
    r = Cli({"cut", "--force", "--fps", "25", kStereo, cut, "00:00:00;05", "10"});
    EXPECT_EQ(r.status, 2);

    const std::string pattern = (dir / "part-%d.dts").string();
    // At 29.97 fps picture 15 is at 0.5005 s, 46.92 frames in, so part 2 starts at frame 47, at
    // 0.501333 s.
    r = Cli({"split", "--fps", "29.97", kStereo, pattern, "--at", "00:00:00;15"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("part-2.dts: frames 47 to 188, from 0.501333 s (0.500500 s asked, +0.833 ms)\n"),
              std::string::npos)
        << r.out;

    // The DTS-HD sample's frames are all unlike: its overlapping cuts join
    // into it exactly.
    const std::string hd = ReadFile(SamplePath("hd-variable-5.1.dts"));
    const auto whole = quarnel::StreamSource::Open(SamplePath("hd-variable-5.1.dts"));
    const auto offset = [&](std::int32_t n) { return static_cast<std::size_t>(whole->index().frameOffset(n)); };
    // a holds frames 0 to 99 and b frames 90 to the end, so frames 90 to 99 are in both.
    const auto a = dir.write("a.dts", hd.substr(0, offset(100)));
    const auto b = dir.write("b.dts", hd.substr(offset(90)));
    const std::string joined = (dir / "joined.dts").string();
    r = Cli({"join", "--seamless", joined, a.string(), b.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The seamless join writes the ten shared frames once, which gives back the whole sample.
    EXPECT_EQ(r.out, joined + "\n  Seam 1 (" + a.string() + ", " + b.string() + "): 10 repeated frames written once\n");
    EXPECT_EQ(ReadFile(joined), hd);
}

TEST(CliTest, HelpAndVersion)
{
    for (const auto &args : {std::vector<std::string>{"--help"}, {"help"}}) {
        const Result r = Cli(args);
        EXPECT_EQ(r.status, 0);
        // rfind(text, 0) == 0 means the output starts with text.
        EXPECT_EQ(r.out.rfind("Usage: quarnel-cli info [--json] [--full] [--track N] FILE...\n", 0), 0u);
        EXPECT_NE(r.out.find("\n  split "), std::string::npos);
    }
    // A command's help: its usage, then its options.
    const Result cut = Cli({"cut", "--help"});
    EXPECT_EQ(cut.status, 0);
    // A command's help starts with its usage line, options first.
    EXPECT_EQ(cut.out.rfind("Usage: quarnel-cli cut [--force] [--full] [--core-only] [--snap-silence SECONDS] "
                            "[--fps RATE] [--track N] [--format FORMAT] [--keep-time] SOURCE TARGET FROM TO\n",
                            0),
              0u);
    EXPECT_NE(cut.out.find("\n  --core-only "), std::string::npos);

    const Result r = Cli({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("quarnel-cli ", 0), 0u);
}

// Starts quarnel-cli with args and no output, the three signals at their
// defaults whatever this test was started with (a background job of a
// script ignores SIGINT).
pid_t Start(std::vector<std::string> args)
{
    std::vector<char *> argv = Argv(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The attributes give the child an empty signal mask and put the listed signals back to their
    // default action, whatever this process inherited.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // setsigmask keeps its own copy, so the set can be filled after this for setsigdefault.
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGXFSZ})
        sigaddset(&signals, number);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    // Both attributes take effect only with these flags set.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        throw std::runtime_error("cannot run quarnel-cli");
    // The caller must reap the child, as ShellStatus does.
    return pid;
}

// The status a shell gives a process: 128 + the signal's number when a
// signal ended it.
int ShellStatus(pid_t pid)
{
    // Blocks until the child ends; a status of 137 is SIGKILL (9).
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// The names, not paths, of the folder's entries whose name starts with ".quarnel-"; subfolders are
// not searched.
std::vector<std::string> TemporaryFiles(const TempDir &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with(".quarnel-"))
            names.push_back(entry.path().filename().string());
    }
    return names;
}

// Whether the process has a file open for writing in the folder: the new
// file of a job under way, which has no name there until it is done.
bool WritesIn(pid_t pid, const TempDir &dir)
{
    // error_code overloads: a process that ends mid-scan makes the iteration end instead of
    // throwing.
    std::error_code error;
    const auto fds = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
    // Each entry of /proc/PID/fd is a symbolic link to what that descriptor has open; Linux only.
    for (const auto &entry : std::filesystem::directory_iterator(fds, error)) {
        const std::string link = std::filesystem::read_symlink(entry.path(), error).string();
        // A path inside the folder that does not end in ".dts" counts; the inputs, which end in
        // ".dts", do not.
        if (link.starts_with(dir.path().string() + "/") && !link.ends_with(".dts"))
            return true;
    }
    return false;
}

TEST(CliSignalTest, EachSignalEndsAJobWithoutATrace)
{
    TempDir dir;
    const auto input = dir.write("a.dts", MakeStream(2, 100));
    const auto target = dir.write("joined.dts", "old");
    // About ten seconds of copying, ended at once.
    std::vector<std::string> args = {"join", "--force", target};
    for (int i = 0; i < 8; ++i)
        args.insert(args.end(), {"-r", "99999", input});
    const auto before = Listing(dir);

    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGKILL}) {
        const pid_t pid = Start(args);
        // Waits up to 10000 polls of 1 ms for the job to start writing before signalling it.
        for (int wait = 0; !WritesIn(pid, dir) && wait < 10000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(WritesIn(pid, dir)) << "the job never started";
        ::kill(pid, number);
        const int status = ShellStatus(pid);
        // Every signal, SIGKILL included, must be what ended the child.
        EXPECT_EQ(status, 128 + number) << strsignal(number);
        // The folder, including the old target, is exactly as before: the new file never got a
        // name.
        EXPECT_EQ(Listing(dir), before) << strsignal(number);
        EXPECT_EQ(ReadFile(target), "old") << strsignal(number);
    }
}

TEST(CliSignalTest, AnInterruptedSplitLeavesNoPartAndReplacesNothing)
{
    TempDir dir;
    const auto source = dir / "large.dts";
    // 4096 frames in 64 KiB slots are 256 MiB; one second is 93.75 frames, about 6 MiB of slots
    // per part.
    WriteSparseStream(source, 4096); // 256 MiB, parts of about 6 MiB each
    const auto part = dir.write("part-1.dts", "old");
    const std::vector<std::string> args = {"split",   "--force", source, (dir / "part-%d.dts").string(),
                                           "--every", "1.0"};
    const auto before = Listing(dir);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        const pid_t pid = Start(args);
        for (int wait = 0; !WritesIn(pid, dir) && wait < 10000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(WritesIn(pid, dir)) << "the split never started";
        // Some parts complete first: not even a kill leaves them behind.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(pid, number);
        EXPECT_EQ(ShellStatus(pid), 128 + number) << strsignal(number);
        EXPECT_EQ(Listing(dir), before) << strsignal(number);
        // The existing part-1.dts, which --force would replace, keeps its old bytes.
        EXPECT_EQ(ReadFile(part), "old") << strsignal(number);
    }
}

// Whenever the signal comes, from the start of the program to its end
// (fsync and rename included), the target is the old file or the whole new
// one, and no temporary file is left.
TEST(CliSignalTest, ASignalAtAnyMomentLeavesTheTargetWhole)
{
    TempDir dir;
    // 4000 frames of 512 bytes, cut whole, so a finished target equals the source.
    const std::string stream = MakeStream(4000, 512);
    const auto source = dir.write("source.dts", stream);
    const auto target = dir / "cut.dts";
    const std::vector<std::string> args = {"cut", "--force", source, target, "0", "4000"};

    auto begin = std::chrono::steady_clock::now();
    // One uninterrupted run gives the job's duration.
    ASSERT_EQ(ShellStatus(Start(args)), 0);
    const auto run = std::chrono::steady_clock::now() - begin;

    constexpr int kTries = 40;
    int interrupted = 0;
    for (int i = 0; i < kTries; ++i) {
        dir.write("cut.dts", "old");
        const pid_t pid = Start(args);
        // Try i signals after i/40 of that duration, so the tries spread from the start to about
        // the end.
        std::this_thread::sleep_for(run * i / kTries);
        ::kill(pid, SIGTERM);
        const int status = ShellStatus(pid);
        EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << status;
        const std::string written = ReadFile(target);
        // The target is the whole new stream, or "old" when the signal ended the job.
        EXPECT_TRUE(written == stream || (status != 0 && written == "old")) << "try " << i;
        EXPECT_EQ(TemporaryFiles(dir), std::vector<std::string>{}) << "try " << i;
        interrupted += status != 0;
    }
    // At least one try must have been interrupted, or nothing was tested.
    EXPECT_GT(interrupted, 0);
}

TEST(ProgressLineTest, ShowsAfterASecondAndErasesItself)
{
    char *text = nullptr;
    std::size_t size = 0;
    // open_memstream collects everything written; text and size are valid after fclose and text
    // must then be freed.
    std::FILE *stream = ::open_memstream(&text, &size);
    ProgressLine::Clock::time_point now{};
    {
        // The clock is the lambda, so now sets each update's time.
        ProgressLine line(stream, "writing x.dts", [&] { return now; });
        // At time 0 nothing is shown yet: less than a second has passed.
        line.update(1 << 20, 4 << 20);
        now += std::chrono::milliseconds(1100);
        // At 1.1 s the line appears: 2 of 4 MiB is 50%.
        line.update(2 << 20, 4 << 20);
        now += std::chrono::milliseconds(50);
        line.update(3 << 20, 4 << 20); // too soon after the last
        now += std::chrono::milliseconds(200);
        // At 1.35 s, 250 ms after the last line shown, the line is redrawn at 75%.
        line.update(3 << 20, 4 << 20);
    }
    // The line's destructor has already written its erasing "\r\033[K" before the stream is
    // closed.
    std::fclose(stream);
    EXPECT_EQ(std::string(text, size),
              "\r\033[Kwriting x.dts: 50% (2.0 of 4.0 MiB)"
              "\r\033[Kwriting x.dts: 75% (3.0 of 4.0 MiB)"
              "\r\033[K");
    std::free(text);
}

TEST(JsonLineTest, OneLineValidUtf8)
{
    // A file name with quotes, a backslash, control characters, CJK text and two invalid UTF-8
    // bytes, a lone 0xFF and a lead byte with no continuation.
    const nlohmann::ordered_json value = {
        {"file", "a\"b\\c\n\t\x01 目标 bad\xFF\xC3("},
        {"duration", 188 / 93.75},
        {"problems", nlohmann::ordered_json::array({{{"offset", 3}, {"problem", "x"}}})},
        {"bit_rate", nullptr},
    };
    EXPECT_EQ(JsonLine(value),
              R"({"file": "a\"b\\c\n\t\u0001 目标 bad��(", "duration": 2.005333333333333, )"
              R"("problems": [{"offset": 3, "problem": "x"}], "bit_rate": null})");
}

} // namespace

// --- Tracks of containers ---------------------------------------------------

const std::string kHd = SamplePath("hd-variable-5.1.dts").string();

// ffprobe's field of the first audio track, as a number.
double ProbeNumber(const std::filesystem::path &file, const std::string &entry, const std::string &stream = "a:0")
{
    // entry is ffprobe's "section=field" form; the field after "=" is the key looked up.
    const auto values = Probe(file.string(), entry, stream);
    const std::string key = entry.substr(entry.find('=') + 1);
    // NaN when ffprobe gives no such field.
    return values.count(key) ? std::stod(values.at(key)) : NAN;
}

TEST(CliContainerTest, EveryCommandReadsTheTrackAsTheStreamCopysBytes)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    struct Case
    {
        const char *extension;
        // A reference to a namespace-scope string, which outlives the loop.
        const std::string &sample;
    };
    for (const Case &c : {Case{"mkv", kSurround}, Case{"m2ts", kSurround}, Case{"ts", kSurround},
                          Case{"mp4", kSurround}, Case{"vob", kSurround}, Case{"avi", kSurround},
                          Case{"mka", kSurround}, Case{"mkv", kHd}, Case{"m2ts", kHd}}) {
        const std::string name = std::string("film.") + c.extension;
        SCOPED_TRACE(name + " of " + std::filesystem::path(c.sample).filename().string());
        TempDir dir;
        const auto film = dir / name;
        const bool audioOnly = std::string_view(c.extension) == "mka";
        // The audio-only .mka gets no video. A format this ffmpeg cannot write is skipped, not
        // failed.
        if (!MakeContainer(film, audioOnly ? "" : Video(2.2), {Audio("-i " + Quoted(c.sample))}))
            continue; // this ffmpeg makes no such file
        // ffmpeg's own copy of the DTS track is the bytes every command must read.
        const std::string copy = StreamCopy(film);
        ASSERT_FALSE(copy.empty());

        Result r = Cli({"extract", film, dir / "track.dts"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFile(dir / "track.dts"), copy);

        // A cut by time is the same frames as the extracted stream's.
        r = Cli({"cut", film, dir / "cut.dts", "0.25", "0.75"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The same cut of the extracted stream is the expected result.
        ASSERT_EQ(Cli({"cut", dir / "track.dts", dir / "expected.dts", "0.25", "0.75"}).status, 0);
        EXPECT_EQ(ReadFile(dir / "cut.dts"), ReadFile(dir / "expected.dts"));

        // info estimates, info --full measures, as of the extracted stream.
        const Result stream = Cli({"info", "--json", dir / "track.dts"});
        const auto expected = nlohmann::json::parse(stream.out)[0];
        // Plain info and info --full must both agree with the extracted stream's frame count, and
        // its duration within 1 ms.
        for (const bool full : {false, true}) {
            std::vector<std::string> args = {"info", "--json", film};
            if (full)
                args.insert(args.begin() + 1, "--full");
            r = Cli(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const auto info = nlohmann::json::parse(r.out)[0];
            EXPECT_EQ(info["frames"], expected["frames"]) << full;
            EXPECT_NEAR(info["duration"].get<double>(), expected["duration"].get<double>(), 1e-3) << full;
            EXPECT_EQ(info["track"]["codec"], "dts");
            // Only --full is checked for the exact size and the profile.
            if (full) {
                EXPECT_EQ(info["size"], expected["size"]);
                EXPECT_EQ(info["profile"], expected["profile"]);
            }
        }
    }
}

TEST(CliContainerTest, TracksAndMatroskaTargetsKeepLanguageAndTitle)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    TempDir dir;
    const auto film = dir / "film.mkv";
    const Audio ac3("-f lavfi -i sine=frequency=300:duration=2", "ac3", "fra");
    Audio main("-i " + Quoted(kSurround)), commentary("-i " + Quoted(kStereo));
    main.language = "eng";
    main.title = "Main";
    commentary.language = "deu";
    commentary.title = "Kommentar";
    // Three audio tracks: AC-3 first, then the two DTS tracks with their languages and titles.
    ASSERT_TRUE(MakeContainer(film, Video(2.2), {ac3, main, commentary}));

    Result r = Cli({"tracks", film});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(film.string() + ": matroska,webm, with video, 3 audio tracks\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  a:1 dts (DTS), 5.1(side), 48000 Hz, eng, \"Main\""), std::string::npos) << r.out;
    // No track is delayed here, so no "starts 0 ms" appears.
    EXPECT_EQ(r.out.find("starts 0 ms"), std::string::npos) << r.out; // no delay told where there is none
    EXPECT_NE(r.out.find("\n  a:2 dts (DTS), stereo, 48000 Hz, deu, \"Kommentar\""), std::string::npos) << r.out;
    r = Cli({"tracks", "--json", film});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto tracks = nlohmann::json::parse(r.out)[0]["tracks"];
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0]["codec"], "ac3");
    EXPECT_EQ(tracks[2]["language"], "deu");
    EXPECT_EQ(tracks[2]["title"], "Kommentar");
    // Matroska tells no track's duration: a DTS track's first and last
    // packets give it, as ffprobe's times of them do.
    EXPECT_TRUE(tracks[0]["duration"].is_null());
    const auto mainPackets = ProbePackets(film, 1);
    ASSERT_GE(mainPackets.size(), 2u);
    const double first = std::stod(mainPackets[0].at("pts_time"));
    const double second = std::stod(mainPackets[1].at("pts_time"));
    const double last = std::stod(mainPackets.back().at("pts_time"));
    // The duration is the last packet's start plus one packet's length, minus the first packet's
    // start.
    EXPECT_NEAR(tracks[1]["duration"].get<double>(), last + (second - first) - first, 1e-3);

    // The default is the first DTS track; --track names another.
    ASSERT_EQ(Cli({"extract", film, dir / "main.dts"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "main.dts"), StreamCopy(film, 1));
    ASSERT_EQ(Cli({"extract", "--track", "2", film, dir / "commentary.mka"}).status, 0);
    const std::string fields = "size,data_hash";
    // To Matroska the packets' sizes and hashes are those of track 2 in the film.
    EXPECT_EQ(ProbePackets(dir / "commentary.mka", 0, fields), ProbePackets(film, 2, fields));
    const std::string tagFields = "stream_tags=language,title";
    EXPECT_EQ(Probe((dir / "commentary.mka").string(), tagFields), Probe(film.string(), tagFields, "a:2"));
    // The title is kept as well as the language.
    EXPECT_EQ(Probe((dir / "commentary.mka").string(), tagFields).at("TAG:title"), "Kommentar");

    // A cut starts at 0 unless its time is kept; its frames are the same.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        std::vector<std::string> args = {"cut", "--force", "--track", "2", film, dir / "scene.mka", "0.5", "1.5"};
        if (keep)
            args.insert(args.begin() + 1, "--keep-time");
        r = Cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(
            Cli({"cut", "--force", "--format", "dts", "--track", "2", film, dir / "scene.dts", "0.5", "1.5"}).status,
            0);
        const auto packets = ProbePackets(dir / "scene.mka", 0, "pts_time,size");
        ASSERT_FALSE(packets.empty());
        // Kept, the time frame 47 plays at in the source, after the track's own start.
        const double kept = ProbeNumber(film, "stream=start_time", "a:2") + 0.501;
        EXPECT_NEAR(std::stod(packets.front().at("pts_time")), keep ? kept : 0.0, 0.0015);
        // With the time kept or not, the frames in the Matroska cut are those of the raw cut.
        EXPECT_EQ(StreamCopy(dir / "scene.mka"), ReadFile(dir / "scene.dts"));
        EXPECT_EQ(Probe((dir / "scene.mka").string(), "stream_tags=title").at("TAG:title"), "Kommentar");
    }
    // A raw stream's join to Matroska; its frames read back.
    ASSERT_EQ(Cli({"join", dir / "joined.mka", kStereo, "-r", "2", kStereo}).status, 0);
    // A raw stream joined into a Matroska target: the sample three times.
    EXPECT_EQ(StreamCopy(dir / "joined.mka"), ReadFile(kStereo) + ReadFile(kStereo) + ReadFile(kStereo));
}

TEST(CliContainerTest, DelayIsShownAndKept)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    TempDir dir;
    const auto late = dir / "late.mkv";
    // The audio is offset 0.12 s; in the second file the video is offset 0.2 s, so the audio
    // starts 0.2 s before it.
    ASSERT_TRUE(MakeContainer(late, Video(2), {Audio("-itsoffset 0.12 -i " + Quoted(kSurround))}));
    const auto early = dir / "early.mkv";
    ASSERT_TRUE(MakeContainer(early, "-itsoffset 0.2 " + Video(2), {Audio("-i " + Quoted(kSurround))}));
    // One frame at 48 kHz is 10.667 ms.
    const double frame = 512 / 48000.0;

    Result r = Cli({"info", late});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  delay:       starts 120 ms after the video\n"), std::string::npos) << r.out;
    r = Cli({"tracks", "--json", early});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NEAR(nlohmann::json::parse(r.out)[0]["tracks"][0]["delay"].get<double>(), -0.2, 1e-3);

    // In Matroska as its start; in raw DTS as whole frames.
    ASSERT_EQ(Cli({"extract", "--keep-delay", late, dir / "late.mka"}).status, 0);
    EXPECT_NEAR(ProbeNumber(dir / "late.mka", "stream=start_time"), 0.12, 0.0015);
    EXPECT_EQ(StreamCopy(dir / "late.mka"), StreamCopy(late));
    ASSERT_EQ(Cli({"extract", "--keep-delay", late, dir / "late.dts"}).status, 0);
    // 0.12 s is 11.25 frames, so 11 silent frames before the sample's 94.
    const int added = static_cast<int>(std::lround(0.12 / frame));
    r = Cli({"info", "--json", dir / "late.dts"});
    EXPECT_EQ(nlohmann::json::parse(r.out)[0]["frames"], 94 + added);
    EXPECT_EQ(ReadFile(dir / "late.dts").substr(static_cast<std::size_t>(added) * 2012), ReadFile(kSurround));

    ASSERT_EQ(Cli({"extract", "--keep-delay", early, dir / "early.dts"}).status, 0);
    // 0.2 s is 18.75 frames, so 19 frames are dropped from the raw extraction.
    const int dropped = static_cast<int>(std::lround(0.2 / frame));
    EXPECT_EQ(ReadFile(dir / "early.dts"), ReadFile(kSurround).substr(static_cast<std::size_t>(dropped) * 2012));
    ASSERT_EQ(Cli({"extract", "--keep-delay", early, dir / "early.mka"}).status, 0);
    // In Matroska whole frames are dropped, ceil(18.75) = 19, and the start becomes 19 × 10.667 ms
    // - 200 ms = +2.667 ms.
    const int droppedWhole = static_cast<int>(std::ceil(0.2 / frame));
    EXPECT_NEAR(ProbeNumber(dir / "early.mka", "stream=start_time"), droppedWhole * frame - 0.2, 0.0015);
}

// Where a track starts after the one before it ends, as their packets'
// times tell, silent frames fill the gap; tracks that each start at 0
// overlap and have none.
TEST(CliContainerTest, SeamlessJoinFillsTheGapBetweenTracksTimes)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    TempDir dir;
    const auto first = dir / "first.mka", later = dir / "later.mka";
    ASSERT_TRUE(MakeContainer(first, "", {Audio("-i " + Quoted(kSurround))}));
    ASSERT_TRUE(MakeContainer(later, "", {Audio("-itsoffset 1.5 -i " + Quoted(kSurround))}));
    const std::string sample = ReadFile(kSurround);
    const double frame = 512 / 48000.0;
    // The first track ends at 94 frames, 1.002667 s; the later one starts at 1.5 s. The gap of
    // 0.497333 s is 46.6 frames, rounded to 47.
    const auto silent = static_cast<std::size_t>(std::lround((1.5 - 94 * frame) / frame));
    ASSERT_EQ(silent, 47u);

    const auto joined = dir / "joined.dts";
    Result r = Cli({"join", "--seamless", joined, first, later});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Seam 1: 47 silent frames for a gap of +49"), std::string::npos) << r.out;
    r = Cli({"info", "--json", "--full", joined});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)[0]["frames"], 2 * 94 + silent);
    const std::string written = ReadFile(joined);
    EXPECT_EQ(written.substr(0, sample.size()), sample);
    // The silent frames are each 2012 bytes, the surround frame size, between two copies of the
    // sample.
    EXPECT_EQ(written.substr(sample.size() + silent * 2012), sample);

    // The gap asked for is the gap.
    r = Cli({"join", "--seamless", "--force", "--gap-ms", "0", joined, first, later});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("silent"), std::string::npos) << r.out;
    // The same track twice: both start at 0, so they overlap and no silence fills anything.
    r = Cli({"join", "--seamless", "--force", joined, first, first});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("silent"), std::string::npos) << r.out;
}

TEST(CliContainerTest, ErrorsNameTheFileAndItsTracksAndWriteNothing)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    TempDir dir;
    const auto ac3 = dir / "ac3.mkv";
    ASSERT_TRUE(MakeContainer(ac3, Video(1), {Audio("-f lavfi -i sine=duration=1", "ac3", "eng")}));
    const auto film = dir / "film.mkv";
    ASSERT_TRUE(MakeContainer(film, Video(2), {Audio("-i " + Quoted(kSurround))}));
    const std::string bytes = ReadFile(film);
    // The first 60% of the container's bytes.
    const auto cutShort = dir.write("short.mkv", bytes.substr(0, bytes.size() * 6 / 10));
    // Frame 41's sync word broken where the container holds it.
    std::string broken = bytes;
    // The first 48 bytes of frame 41 are located in the container, and their second byte is
    // zeroed.
    const std::size_t at = broken.find(ReadFile(kSurround).substr(41 * 2012, 48));
    ASSERT_NE(at, std::string::npos);
    broken[at + 1] = '\0';
    const auto damaged = dir.write("damaged.mkv", broken);
    const std::string listed = "Its audio track: a:0 dts (DTS), 5.1(side), 48000 Hz\n";

    struct Case
    {
        std::vector<std::string> args;
        // Only the start of standard error is compared.
        std::string error; // the start of standard error
    };
    const std::string out = (dir / "out.dts").string(), mka = (dir / "out.mka").string();
    const std::vector<Case> cases = {
        {{"extract", ac3, out},
         "quarnel-cli: " + ac3.string() + ": The container holds no DTS track\nIts audio track: a:0 ac3, mono, "},
        {{"info", ac3}, "quarnel-cli: " + ac3.string() + ": The container holds no DTS track\n"},
        {{"cut", "--track", "3", film, out, "0", "10"},
         "quarnel-cli: " + film.string() + ": The container has no audio track 3 (it has 1)\n" + listed},
        {{"extract", "--track", "1", film, mka},
         "quarnel-cli: " + film.string() + ": The container has no audio track 1 (it has 1)\n" + listed},
        {{"extract", cutShort, out}, "quarnel-cli: " + cutShort.string() + ": The container is damaged or cut short"},
        {{"extract", damaged, mka}, "quarnel-cli: " + damaged.string() + ": The DTS packet 41 at 0.437 s"},
        {{"extract", damaged, out}, "quarnel-cli: " + damaged.string() + ": The DTS packet 41 at 0.437 s"},
        // These read DTS files only: a container's bytes are not a damaged stream to them.
        {{"delay", film, out, "100"}, "quarnel-cli: " + film.string() + ": Is a container: "},
        {{"repair", film, out}, "quarnel-cli: " + film.string() + ": Is a container: "},
        {{"cut", "--snap-silence", "0.1", film, out, "0", "10"},
         "quarnel-cli: " + film.string() + ": Is a container: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.substr(0, c.error.size()), c.error) << r.err;
        // Neither target exists after any failing case.
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(mka));
    }

    // Damage found by measuring is named by its packet, and left out.
    Result r = Cli({"info", "--full", damaged});
    EXPECT_EQ(r.status, 0) << r.err;
    // 41 × 2012 = 82492: the damaged frame's byte in the DTS stream, with its packet's number and
    // time.
    EXPECT_NE(r.out.find("damaged frame at byte 82492 in packet 41 at 0.437 s (byte "), std::string::npos) << r.out;
    r = Cli({"cut", damaged, out, "0", "93"});
    EXPECT_EQ(r.status, 0) << r.err;
    // 0 to 93 are all the frames left once frame 41 is out: the sample without its frame 41.
    EXPECT_EQ(ReadFile(out), ReadFile(kSurround).substr(0, 41 * 2012) + ReadFile(kSurround).substr(42 * 2012));
}

TEST(CliContainerTest, ASignalLeavesNoPartOfAnExtraction)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    // Two folders, so that dir holds nothing but the extraction's target.
    TempDir sources, dir;
    std::string long_;
    // 150 copies of the surround sample, a track long enough to be signalled mid-write.
    for (int i = 0; i < 150; ++i)
        long_ += ReadFile(kSurround);
    const auto stream = sources.write("long.dts", long_);
    const auto film = sources / "long.mkv";
    ASSERT_TRUE(MakeContainer(film, "", {Audio("-i " + Quoted(stream))}));
    for (const char *target : {"out.dts", "out.mka"}) {
        for (const int number : {SIGINT, SIGKILL}) {
            SCOPED_TRACE(std::string(target) + " " + strsignal(number));
            const pid_t pid = Start({"extract", film, dir / target});
            // If the job never writes within the wait, it is signalled anyway, and the status
            // decides below.
            for (int wait = 0; !WritesIn(pid, dir) && wait < 10000; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::kill(pid, number);
            const int status = ShellStatus(pid);
            // A job that finished first leaves a target; removing it keeps the folder empty for
            // the next check.
            if (status == 0) // done before the signal came
                std::filesystem::remove(dir / target);
            else
                EXPECT_EQ(status, 128 + number);
            EXPECT_EQ(Listing(dir), std::vector<std::string>{});
        }
    }
}
