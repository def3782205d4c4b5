// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/errorof.h"
#include "support/ffmpeg.h"
#include "support/frames.h"
#include "support/tempdir.h"

#include "stream/chapters.h"
#include "stream/frameindex.h"
#include "stream/packing.h"
#include "stream/streamsource.h"
#include "writing/split.h"
#include "writing/writejob.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using quarnel::FrameFormat;
using quarnel::FrameIndex;
using quarnel::Packing;

namespace {

using Pieces = std::vector<quarnel::WritePiece>;

// Opens a file as a stream source shared through a pointer, which the pieces of a job hold.
std::shared_ptr<const quarnel::StreamSource> Source(const std::filesystem::path &path)
{
    return quarnel::StreamSource::Open(path);
}

// Writes the pieces to target as format says.
void Write(const std::filesystem::path &target, Pieces pieces, const FrameFormat &format)
{
    quarnel::WriteJob job;
    job.targets.push_back({target, std::move(pieces)});
    job.format = format;
    // Refusals come out of RunWriteJob as exceptions. The tests catch them with ErrorOf, which
    // gives "no error" when nothing was thrown.
    quarnel::RunWriteJob(job);
}

// Writes a whole measured stream as format says; the bytes written.
std::string Rewritten(const TempDir &dir, const std::string &bytes, const FrameFormat &format)
{
    // A piece that names only its source covers the whole stream. Each call overwrites source.dts
    // and target in the same folder, so calls can follow one another inside a loop.
    Write(dir / "target", {{Source(dir.write("source.dts", bytes))}}, format);
    return ReadFile(dir / "target");
}

FrameFormat CoreOnly()
{
    FrameFormat format;
    format.coreOnly = true;
    return format;
}

// A slot of 0 leaves frames unpadded. A positive slot pads each frame out to that many bytes, and
// wav puts a WAV header before them.
FrameFormat Repacked(Packing packing, std::int64_t slot = 0, bool wav = false)
{
    FrameFormat format;
    format.packing = packing;
    format.slot = slot;
    format.wav = wav;
    return format;
}

std::vector<std::string> SurroundWithExtensions()
{
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < 6; ++i)
        frames.push_back(Surround()[i] + ExtensionBlock(300 + 52 * i, static_cast<int>(i)));
    return frames;
}

std::uint32_t Le32(const std::string &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Reads four bytes as a little-endian value. Starting from the last byte puts the first byte
    // lowest, so bytes 80 BB 00 00 give 0xBB80, which is 48000.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

} // namespace

TEST(CoreOnlyTest, LeavesOutEveryExtensionBlockInEachPacking)
{
    TempDir dir;
    for (const Packing packing : quarnel::kPackings) {
        SCOPED_TRACE(quarnel::PackingName(packing));
        // Bytes before the first frame and a partial frame at the end are left out too.
        const std::string source = "xyz" + PackedFrames(SurroundWithExtensions(), 6, packing) + "\x7F\xFE";
        // Dropping the extension blocks leaves exactly the core frames, packed as the source was.
        EXPECT_EQ(Rewritten(dir, source, CoreOnly()), PackedFrames(Surround(), 6, packing));
        // A stream without extensions stays as it is.
        EXPECT_EQ(Rewritten(dir, PackedFrames(Stereo48(), 5, packing), CoreOnly()),
                  PackedFrames(Stereo48(), 5, packing));
    }
}

TEST(CoreOnlyTest, MatchesFfmpegsCoreFilter)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const std::string source = SamplePath("hd-variable-5.1.dts").string();
    // dca_core is ffmpeg's bitstream filter that keeps only each frame's core. Both outputs must
    // match byte for byte.
    ASSERT_NE(RunShell("ffmpeg -v error -i '" + source + "' -c:a copy -bsf:a dca_core -f dts '"
                       + (dir / "ffmpeg.dts").string() + "' && echo ok"),
              "");
    Write(dir / "core.dts", {{Source(source)}}, CoreOnly());
    EXPECT_EQ(ReadFile(dir / "core.dts"), ReadFile(dir / "ffmpeg.dts"));
}

TEST(CoreOnlyTest, RefusesStreamsWithoutHeaders)
{
    TempDir dir;
    // These bytes carry no frame header, so no frame's core can be found.
    const auto source = dir.write("synced.dts", MakeStream(10, 100));
    const auto target = dir.write("target.dts", "old");
    EXPECT_EQ(ErrorOf([&] { Write(target, {{Source(source)}}, CoreOnly()); }),
              "No frame header was found, so the frames and their cores are unknown");
    // A refusal leaves an existing target as it was.
    EXPECT_EQ(ReadFile(target), "old");
}

TEST(CoreOnlyTest, JoinsPiecesOfDifferentStreamsRepeated)
{
    TempDir dir;
    const auto hd = dir.write("hd.dts", Join(SurroundWithExtensions()));
    const auto plain = dir.write("plain.dts", Join(Surround(), 10, 13));
    // Each piece is source, first frame, frame count and repeats. Here that is frames 2 to 4 of hd
    // twice, then frames 0 to 2 of plain, which are Surround's frames 10 to 12.
    Write(dir / "joined.dts", {{Source(hd), 2, 3, 2}, {Source(plain), 0, 3, 1}}, CoreOnly());
    EXPECT_EQ(ReadFile(dir / "joined.dts"), Join(Surround(), 2, 5) + Join(Surround(), 2, 5) + Join(Surround(), 10, 13));
}

TEST(ConvertTest, EveryPackingToEveryOtherAndBack)
{
    TempDir dir;
    // Eight stereo frames at 44.1 kHz, six 5.1 frames with extensions, and eight stereo frames at
    // 48 kHz.
    const std::vector<std::vector<std::string>> streams = {{Stereo44().begin(), Stereo44().begin() + 8},
                                                           SurroundWithExtensions(),
                                                           {Stereo48().begin(), Stereo48().begin() + 8}};
    for (const auto &frames : streams) {
        for (const Packing from : quarnel::kPackings) {
            const std::string source = PackedFrames(frames, frames.size(), from);
            for (const Packing to : quarnel::kPackings) {
                SCOPED_TRACE(std::string(quarnel::PackingName(from)) + " to " + std::string(quarnel::PackingName(to)));
                const std::string converted = Rewritten(dir, source, Repacked(to));
                EXPECT_EQ(converted, PackedFrames(frames, frames.size(), to));
                // Converting back must restore the source byte for byte, so no packing may lose or
                // add anything.
                EXPECT_EQ(Rewritten(dir, converted, Repacked(from)), source);
            }
        }
    }
}

TEST(ConvertTest, PaddedAndBackGivesTheSource)
{
    // Frames of sizes that vary, each padded to one slot: read back from
    // their headers, their padding left out of the repacked frames.
    TempDir dir;
    const std::vector<std::string> frames = SurroundWithExtensions();
    const std::string source = PackedFrames(frames, frames.size(), Packing::Be16);
    for (const Packing to : quarnel::kPackings) {
        SCOPED_TRACE(std::string(quarnel::PackingName(to)));
        // Each frame is padded to an 8192-byte slot, whatever its own size.
        const std::string padded = Rewritten(dir, source, Repacked(to, 8192));
        ASSERT_EQ(padded.size(), frames.size() * 8192);
        // Reading the padded stream back follows each frame header's length, so the zero padding
        // after each frame is dropped.
        EXPECT_EQ(Rewritten(dir, padded, Repacked(Packing::Be16)), source);
        EXPECT_EQ(Rewritten(dir, padded, Repacked(to)), PackedFrames(frames, frames.size(), to));
    }
}

TEST(ConvertTest, PadsToASlotAndWrapsAsWav)
{
    TempDir dir;
    const std::string source = Join(Stereo48(), 0, 4);
    const std::string padded = Rewritten(dir, source, Repacked(Packing::Le16, 1500, true));
    // A 44-byte WAV header, then four 1500-byte slots.
    ASSERT_EQ(padded.size(), 44u + 4 * 1500);
    EXPECT_EQ(padded.substr(0, 4), "RIFF");
    // The RIFF size counts everything after its own eight bytes: 36 header bytes plus the 6000
    // data bytes.
    EXPECT_EQ(Le32(padded, 4), 36u + 4 * 1500);
    EXPECT_EQ(padded.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32(padded, 24), 48000u); // the stream's rate
    // Bytes per second: 48000 sample frames, each made of two 16-bit samples, so four bytes each.
    EXPECT_EQ(Le32(padded, 28), 48000u * 4);
    EXPECT_EQ(padded.substr(36, 4), "data");
    EXPECT_EQ(Le32(padded, 40), 4u * 1500);
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string slot = padded.substr(44 + 1500 * i, 1500);
        EXPECT_EQ(slot.substr(0, 1024), Packed(Stereo48()[i], Packing::Le16));
        // Each stereo frame fills 1024 bytes, which leaves 476 zero bytes of padding in its
        // 1500-byte slot.
        EXPECT_EQ(slot.substr(1024), std::string(476, '\0'));
    }

    // A frame larger than its slot: refused, the target left as it was.
    EXPECT_EQ(ErrorOf([&] { Rewritten(dir, source, Repacked(Packing::Be14, 1024)); }),
              "The frame at byte 0 takes 1172 bytes in 14-bit big-endian packing, more than its slot of 1024 bytes");
    // No temporary file is left beside the target after the refusal.
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"source.dts", "target"}));
    // The target still holds what the earlier write put there.
    EXPECT_EQ(ReadFile(dir / "target"), padded);
}

TEST(ConvertTest, DtsCd)
{
    TempDir dir;
    const std::vector<std::string> frames = CdFrames(10);
    const auto fits = dir.write("fits.dts", Join(frames));
    const FrameIndex index = FrameIndex::Measure(fits);
    ASSERT_EQ(index.frameCount(), 10);
    // The DTS CD format is 14-bit little-endian words in 2048-byte slots inside a WAV file.
    const FrameFormat cd = quarnel::DtsCdFormat(index, fits);
    EXPECT_EQ(cd.packing, Packing::Le14);
    EXPECT_EQ(cd.slot, 2048);
    EXPECT_TRUE(cd.wav);
    Write(dir / "cd.wav", {{Source(fits)}}, cd);
    const std::string wav = ReadFile(dir / "cd.wav");
    EXPECT_EQ(Le32(wav, 24), 44100u);
    // The data after the 44-byte header is the packed frames with nothing between them. A
    // 1792-byte frame in 14-bit words takes 1792 × 8 / 14 = 1024 words, exactly one 2048-byte
    // slot.
    EXPECT_EQ(wav.substr(44), PackedFrames(frames, 10, Packing::Le14));
    // The WAV is itself a 14-bit stream, with its header before the first frame.
    const FrameIndex again = FrameIndex::Measure(dir / "cd.wav");
    // The 44-byte header is passed over as bytes before the first frame, and the packing is found
    // from the frames themselves.
    EXPECT_EQ(again.packing(), Packing::Le14);
    EXPECT_EQ(again.frameCount(), 10);

    // The 1411.2 kbit/s sample's frames take 2342 bytes; the 48 kHz one is no CD's.
    const auto refusal = [&](const char *sample) {
        return ErrorOf([&] {
            const FrameIndex measured = FrameIndex::Measure(SamplePath(sample));
            Write(dir / "refused.wav", {{Source(SamplePath(sample))}},
                  quarnel::DtsCdFormat(measured, SamplePath(sample)));
        });
    };
    EXPECT_EQ(refusal("tone-stereo-44k-1411k.dts"),
              "The frame at byte 0 takes 2342 bytes in 14-bit little-endian packing, more than its slot of 2048 "
              "bytes: the bit rate is too high for a DTS CD");
    EXPECT_EQ(refusal("tone-stereo-768k.dts"), "A DTS CD holds 44100 Hz streams only; this one is 48000 Hz");
    // Each refusal comes before any target file exists.
    EXPECT_FALSE(std::filesystem::exists(dir / "refused.wav"));
    // Nor is a stream whose rate changes part-way.
    const auto mixed = dir.write("mixed.dts", Join(frames) + Join(Stereo48(), 0, 2));
    EXPECT_EQ(ErrorOf([&] {
                  Write(dir / "refused.wav", {{Source(mixed)}},
                        quarnel::DtsCdFormat(FrameIndex::Measure(mixed), mixed));
              }),
              "A DTS CD holds 44100 Hz streams only; the frame at byte 17920 is 48000 Hz");
    EXPECT_FALSE(std::filesystem::exists(dir / "refused.wav"));

    // A CD's WAV header that claims another rate is no measure: the stream's
    // own rate is written.
    std::string claiming = wav;
    claiming.replace(24, 4, std::string("\x80\xBB\x00\x00", 4)); // 48000 Hz
    const auto claims = dir.write("claims.wav", claiming);
    Write(dir / "again.wav", {{Source(claims)}}, quarnel::DtsCdFormat(FrameIndex::Measure(claims), claims));
    // The rewritten WAV equals the first one, whose header holds 44100, so the header's false
    // claim has no effect.
    EXPECT_EQ(ReadFile(dir / "again.wav"), wav);

    // A real 44.1 kHz stream of 1234.8 kbit/s, the most a CD's slots hold, made a CD.
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    const auto encoded = dir / "encoded.dts";
    ASSERT_NE(RunShell("ffmpeg -v error -f lavfi -i 'sine=frequency=1000:sample_rate=44100:duration=1' -ac 2 "
                       "-c:a dca -strict -2 -b:a 1234800 '"
                       + encoded.string() + "' && echo ok"),
              "");
    const FrameIndex stream = FrameIndex::Measure(encoded);
    Write(dir / "encoded.wav", {{Source(encoded)}}, quarnel::DtsCdFormat(stream, encoded));
    const auto probed =
        Probe((dir / "encoded.wav").string(), "stream=codec_name,sample_rate:format=format_name,duration");
    EXPECT_EQ(probed.at("codec_name"), "dts");
    EXPECT_EQ(probed.at("format_name"), "wav");
    EXPECT_EQ(probed.at("sample_rate"), "44100");
    // ffprobe's duration must agree with the index's to within ten microseconds.
    EXPECT_NEAR(std::stod(probed.at("duration")), stream.duration(), 1e-5);
    EXPECT_EQ(std::filesystem::file_size(dir / "encoded.wav"),
              44u + 2048u * static_cast<unsigned>(stream.frameCount()));
}

TEST(SplitTest, PatternsTakeOneIntegerConversion)
{
    const struct
    {
        const char *pattern;
        const char *seventh; // part 7's name; null where refused
    } cases[] = {
        {"part-%02d.dts", "part-07.dts"},
        {"%d", "7"},
        {"a%3ib", "a  7b"},
        {"%-3u|", "7  |"},
        {"100%%-%d.dts", "100%-7.dts"},
        {"part.dts", nullptr},
        {"%d-%d", nullptr},
        {"%s", nullptr},
        {"%02x", nullptr},
        {"%", nullptr},
        {"%ld", nullptr},
        {"%%d", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        // Only a single d, i or u conversion, with flags and width, is accepted. A pattern with
        // none, with two, with a length modifier or with another conversion is refused, and %%
        // stands for a literal percent sign.
        const auto pattern = quarnel::PartPattern::Parse(c.pattern);
        // A pattern parses only when it can give a name, so refused cases have no seventh name.
        ASSERT_EQ(pattern.has_value(), c.seventh != nullptr);
        if (pattern) {
            EXPECT_EQ(pattern->name(7), c.seventh);
        }
    }
}

// Each form as its format defines it: a byte-order mark, comments, any line
// ending; what can't be read names its line.
TEST(SplitTest, ReadsEachChapterForm)
{
    const std::string xmlHead = "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry><ChapterAtom>\n";
    const struct
    {
        const char *name;
        std::string text;
        std::vector<double> starts;
        // Null where the text must parse; otherwise, the message it must be refused with.
        const char *error = nullptr;
    } cases[] = {
        {"OGM",
         "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\r\nCHAPTER02=00:01:02.500\nCHAPTER02NAME=Two=2\n",
         {0, 62.5}},
        {"OGM after a byte-order mark",
         "\xEF\xBB\xBF"
         "CHAPTER01=00:00:01.000\nCHAPTER02=00:00:02.000\n",
         {1, 2}},
        {"OGM, lines ending in CR", "CHAPTER01=00:00:01.000\rCHAPTER01NAME=One\rCHAPTER02=00:00:02.000\r", {1, 2}},
        {"OGM, CR LF, no last line end", "CHAPTER01=00:00:01.000\r\nCHAPTER02=00:00:02.000", {1, 2}},
        {"Matroska",
         xmlHead
             + "<ChapterTimeStart>00:00:00.000000000</ChapterTimeStart></ChapterAtom><ChapterAtom>\n"
               "  <ChapterTimeStart> 01:00:01.250000000 </ChapterTimeStart><ChapterTimeEnd>01:00:02.000000000"
               "</ChapterTimeEnd></ChapterAtom></EditionEntry></Chapters>\n",
         {0, 3601.25}},
        {"Matroska, comments and a byte-order mark",
         "\xEF\xBB\xBF" + xmlHead
             + "<ChapterTimeStart>00:00:01.000</ChapterTimeStart></ChapterAtom>\n"
               "<!-- <ChapterAtom><ChapterTimeStart>00:00:00.500</ChapterTimeStart></ChapterAtom> -->\n"
               "<ChapterAtom><ChapterTimeStart>00:00:02.000</ChapterTimeStart></ChapterAtom>\n"
               "<!-- <ChapterTimeStart>x</ChapterTimeStart>\n--></EditionEntry></Chapters>\n",
         {1, 2}},
        {"Matroska, the first of two editions",
         xmlHead
             + "<ChapterTimeStart>00:00:05.000</ChapterTimeStart></ChapterAtom></EditionEntry>\n"
               "<EditionEntry><ChapterAtom><ChapterTimeStart>00:00:00.000</ChapterTimeStart></ChapterAtom>"
               "</EditionEntry></Chapters>\n",
         {5}},
        {"Matroska, lines ending in CR",
         xmlHead + "<ChapterTimeStart>00:00:02.000</ChapterTimeStart>\r\r<ChapterTimeStart>1</ChapterTimeStart>\r",
         {},
         "Line 5: '1' comes before the chapter above it"},
        {"only a commented chapter",
         "<Chapters><!-- <ChapterTimeStart>00:00:01.000</ChapterTimeStart> --></Chapters>",
         {},
         "No chapters found: not an OGM chapter file, Matroska XML chapters or a CUE sheet"},
        {"CUE",
         "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    index 01 61:02:15\n",
         {0, 3662.2}},
        {"CUE, remarks, CR line ends and blanks",
         "\xEF\xBB\xBFREM INDEX 01 99:00:00\rFILE \"a.wav\" WAVE\r  TRACK 01 AUDIO\r\tINDEX\t1  00:00:30\r"
         "REM COMMENT \"INDEX 01 00:00:00\"\r  TRACK 02 AUDIO\r    INDEX 01 00:01:00\r",
         {0.4, 1}},
        {"OGM time unreadable",
         "CHAPTER01=00:00:00.000\nCHAPTER02=1:75:00\n",
         {},
         "Line 2: '1:75:00' is not a chapter time"},
        {"CUE time unreadable",
         "TRACK 01 AUDIO\r\nINDEX 01 00:02:75\r\n",
         {},
         "Line 2: '00:02:75' is not a chapter time"},
        {"OGM out of order",
         "CHAPTER01=00:00:00.000\rCHAPTER01NAME=A\rCHAPTER02=00:02:00.000\rCHAPTER03=00:01:00.000\r",
         {},
         "Line 4: '00:01:00.000' comes before the chapter above it"},
        {"CUE out of order",
         "TRACK 01 AUDIO\nINDEX 01 00:02:00\nTRACK 02 AUDIO\nINDEX 01 00:01:74\n",
         {},
         "Line 4: '00:01:74' comes before the chapter above it"},
        {"nothing", "hello\n", {}, "No chapters found: not an OGM chapter file, Matroska XML chapters or a CUE sheet"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error) {
            EXPECT_EQ(ErrorOf([&] { quarnel::ParseChapters(c.text); }), c.error);
            continue;
        }
        // CUE times are minutes, seconds and frames at 75 frames per second. So 61:02:15 is 3662 +
        // 15/75 = 3662.2 s, and 00:00:30 is 0.4 s.
        const std::vector<double> starts = quarnel::ParseChapters(c.text);
        ASSERT_EQ(starts.size(), c.starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i], c.starts[i], 1e-9);
    }
}

// A chapter file is read to its end, whatever its size says.
TEST(SplitTest, ReadsAChapterFileThroughAPipe)
{
    TempDir dir;
    const auto fifo = dir / "chapters.fifo";
    // A named pipe has no size to go by, so the reader must keep reading until the writer closes
    // it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string text;
    for (int i = 0; i < 5000; ++i) // more than a pipe holds at once
        text += "CHAPTER" + std::to_string(i) + "=" + std::to_string(i) + ".0\n";
    // Opening the pipe for writing waits until the reader opens it, so the writer needs its own
    // thread.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << text; });
    const std::vector<double> starts = quarnel::ReadChapters(fifo);
    writer.join();
    ASSERT_EQ(starts.size(), 5000u);
    // The last of the 5000 chapters starts at 4999 s.
    EXPECT_EQ(starts.back(), 4999.0);

    // Blank lines without end; the reader stops at 16 MiB, and this writer
    // then meets a closed pipe (its SIGPIPE held off: an error, not an end).
    std::thread flood([&] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // Blocking SIGPIPE in this thread makes a write to the closed pipe fail with an error
        // instead of ending the whole test process.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        const std::string block(1 << 16, '\n');
        // Writes 64 KiB of newlines at a time until a write fails, which happens once the reader
        // gives up and closes its end.
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) { }
        ::close(fd);
    });
    EXPECT_EQ(ErrorOf([&] { quarnel::ReadChapters(fifo); }), "Too large for a chapter file (more than 16 MiB)");
    flood.join();

    EXPECT_EQ(ErrorOf([&] { quarnel::ReadChapters(dir.path()); }), "Is a folder");
    // A sparse file one byte over 16 MiB is refused with the same message.
    const auto large = dir.writeSparse("large.txt", (std::int64_t{16} << 20) + 1, {});
    EXPECT_EQ(ErrorOf([&] { quarnel::ReadChapters(large); }), "Too large for a chapter file (more than 16 MiB)");
}

TEST(SplitTest, PartsJoinedGiveTheWholeFrames)
{
    TempDir dir;
    // 20 frames at 44.1 kHz (512 / 44100 s each), bytes before them and a partial frame after.
    const std::string frames = Join(Stereo44(), 0, 20);
    const auto source = dir.write("source.dts", "junk" + frames + Stereo44()[20].substr(0, 100));
    const FrameIndex index = FrameIndex::Measure(source);
    // Each frame lasts 512 samples at 44100 Hz.
    const double frame = 512.0 / 44100;
    const auto pattern = quarnel::PartPattern::Parse((dir / "part-%02d.dts").string());
    // Each position is is-time, frame and seconds. Time 5f + 0.1 ms falls inside frame 5 and
    // becomes frame 6; time 3f repeats frame 3; 99 s lies past the end; frame 0 is the start. That
    // leaves only frames 3 and 6 to divide the stream.
    const std::vector<quarnel::StreamPosition> boundaries = {
        {true, 0, 5 * frame + 1e-4}, {false, 3, 0}, {true, 0, 3 * frame}, {true, 0, 99}, {false, 0, 0}};
    const std::vector<quarnel::SplitPart> parts = quarnel::PlanSplit(index, boundaries, *pattern);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].path, dir / "part-01.dts");
    EXPECT_EQ(std::make_pair(parts[0].from, parts[0].count), std::make_pair(0, 3));
    EXPECT_EQ(std::make_pair(parts[1].from, parts[1].count), std::make_pair(3, 3));
    EXPECT_EQ(std::make_pair(parts[2].from, parts[2].count), std::make_pair(6, 14));
    // The part keeps the time that was asked for alongside the start of the frame it was moved to.
    EXPECT_NEAR(parts[2].askedSeconds, 5 * frame + 1e-4, 1e-12);
    EXPECT_NEAR(parts[2].startSeconds, 6 * frame, 1e-12);

    for (const auto &every : {quarnel::StreamPosition{false, 7, 0}, quarnel::StreamPosition{true, 0, 0.05}}) {
        const auto split = quarnel::PlanSplit(index, quarnel::EveryBoundary(index, every), *pattern);
        // Splitting every 7 frames gives frames 0–6, 7–13 and 14–19.
        quarnel::RunWriteJob(quarnel::SplitJob(Source(source), split));
        std::string joined;
        for (const auto &part : split) {
            EXPECT_GT(part.count, 0);
            joined += ReadFile(part.path);
            std::filesystem::remove(part.path);
        }
        // The parts put together are the 20 frames alone, without the junk before them or the
        // partial frame after them.
        EXPECT_EQ(joined, frames);
        EXPECT_EQ(split.size(), every.isTime ? 5u : 3u); // 0.05 s is 4.3 frames
    }
}

TEST(SplitTest, AFailedPartTakesTheWrittenOnesAway)
{
    TempDir dir;
    const auto source = dir.write("source.dts", Join(Stereo48(), 0, 10));
    const FrameIndex index = FrameIndex::Measure(source);
    const auto pattern = quarnel::PartPattern::Parse((dir / "p%d").string());
    // A folder where the third part would go makes that part fail.
    std::filesystem::create_directory(dir / "p3"); // cannot be written
    // Frames 2 and 5 divide the ten frames among p1, p2 and p3.
    const std::vector<quarnel::StreamPosition> boundaries = {{false, 2, 0}, {false, 5, 0}};
    const auto parts = quarnel::PlanSplit(index, boundaries, *pattern);
    EXPECT_NE(ErrorOf([&] { quarnel::RunWriteJob(quarnel::SplitJob(Source(source), parts)); }), "no error");
    // The parts already written, p1 and p2, are removed, so only the folder and the source remain.
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"p3", "source.dts"}));

    // With this pattern, part 1 is named source.dts1, which is the stream being split.
    const auto self = quarnel::PartPattern::Parse((dir / "source.dts%d").string());
    std::filesystem::rename(source, dir / "source.dts1");
    const FrameIndex moved = FrameIndex::Measure(dir / "source.dts1");
    EXPECT_EQ(ErrorOf([&] {
                  quarnel::RunWriteJob(
                      quarnel::SplitJob(Source(dir / "source.dts1"), quarnel::PlanSplit(moved, boundaries, *self)));
              }),
              "A part may not replace the stream being split");
}

// What a job is told it will write is what it writes: frames, bytes and
// the sizes its frames are written at, for every way of writing them, of
// streams plain, in 14 or 16-bit words, padded, in a WAV file, with DTS-HD
// extensions of every size; or the same refusal.
TEST(EstimateTest, IsWhatTheJobWrites)
{
    TempDir dir;
    // 44.1 kHz frames that fit a DTS CD's slot (see ConvertTest.DtsCd).
    std::vector<std::string> cdFrames;
    for (std::size_t i = 0; i < 12; ++i) {
        // Each frame is cut to 1792 bytes, which fill a 2048-byte slot exactly in 14-bit words.
        std::string frame = Stereo44()[i].substr(0, 1792);
        // The header's 14-bit frame size field holds the size minus one, 1791 (0x6FF). Its top two
        // bits, 0, go into byte 5's low bits; the next eight, 0x6F, go into byte 6; and the low
        // four, 0xF, go into byte 7's top nibble.
        frame[5] = static_cast<char>((frame[5] & 0xFC) | (1791 >> 12));
        frame[6] = static_cast<char>((1791 >> 4) & 0xFF);
        frame[7] = static_cast<char>((frame[7] & 0x0F) | (1791 & 15) << 4);
        cdFrames.push_back(frame);
    }
    const auto fits = dir.write("fits.dts", Join(cdFrames));
    Write(dir / "cd.wav", {{Source(fits)}}, quarnel::DtsCdFormat(FrameIndex::Measure(fits), fits));
    // The HD sample with its frames set in 6144-byte big-endian slots, so padded input is measured
    // too.
    dir.write("padded.dts", Rewritten(dir, ReadFile(SamplePath("hd-variable-5.1.dts")), Repacked(Packing::Be16, 6144)));

    const std::vector<std::filesystem::path> sources = {
        SamplePath("tone-stereo-768k.dts"),
        SamplePath("hd-variable-5.1.dts"),
        SamplePath("tone-stereo-44k-1411k-be14.dts"),
        SamplePath("tone-stereo-768k-le16.dts"),
        dir / "padded.dts",
        dir / "cd.wav",
        fits,
    };
    std::vector<std::pair<std::string, FrameFormat>> formats = {
        {"as they are", {}},
        {"core only", CoreOnly()},
        {"be16", Repacked(Packing::Be16)},
        {"le16", Repacked(Packing::Le16)},
        {"be14", Repacked(Packing::Be14)},
        {"le14", Repacked(Packing::Le14)},
        {"padded", Repacked(Packing::Be16, 8192)},
        {"wav", Repacked(Packing::Le16, 0, true)},
    };
    // Core only combined with repacking, which the list above has no entry for.
    FrameFormat coreLe14 = Repacked(Packing::Le14);
    coreLe14.coreOnly = true;
    formats.push_back({"core only, le14", coreLe14});
    int compared = 0, refused = 0;
    for (const auto &source : sources) {
        const auto stream = quarnel::StreamSource::Open(source);
        const std::int32_t frames = stream->index().frameCount();
        std::vector<std::pair<std::string, FrameFormat>> tried = formats;
        // The DTS CD format is tried only on 44.1 kHz sources.
        if (stream->index().sampleRate() == 44100)
            tried.push_back({"DTS CD", quarnel::DtsCdFormat(stream->index(), source)});
        for (const auto &[name, format] : tried) {
            SCOPED_TRACE(source.filename().string() + ", " + name);
            quarnel::WriteJob job;
            const auto target = dir / "estimated";
            // Two pieces: frames 2 to frames − 4 once, then frames 1 to 3 twice. The target
            // therefore starts mid-stream and repeats frames.
            job.targets.push_back({target, {{stream, 2, frames - 5, 1}, {stream, 1, 3, 2}}});
            job.format = format;
            // The first estimate fills the cache, and the estimate repeated below reads from it.
            quarnel::FrameSizeCache cache;
            std::vector<quarnel::TargetEstimate> estimates;
            const std::string refusal = ErrorOf([&] { estimates = quarnel::EstimateWriteJob(job, &cache); });
            std::vector<quarnel::WrittenTarget> written;
            // Estimating and running must either both succeed or both fail with the same message.
            ASSERT_EQ(refusal, ErrorOf([&] { written = quarnel::RunWriteJob(job); }));
            if (refusal != "no error") {
                ++refused;
                continue;
            }
            ++compared;
            ASSERT_EQ(estimates.size(), 1u);
            const quarnel::TargetEstimate &estimate = estimates.front();
            EXPECT_EQ(estimate.frames, written.front().frames);
            EXPECT_EQ(estimate.bytes, written.front().bytes);
            // The estimate must also match the file's size on disk, not only the job's own count.
            EXPECT_EQ(estimate.bytes, static_cast<std::int64_t>(std::filesystem::file_size(target)));
            // The frames as the written file holds them.
            const FrameIndex out = FrameIndex::Measure(target);
            ASSERT_EQ(out.frameCount(), estimate.frames);
            EXPECT_EQ(estimate.firstFrameSize, out.frameLength(0));
            // rangeSizes gives the smallest and largest frame length over the range.
            EXPECT_EQ(std::pair(estimate.minFrameSize, estimate.maxFrameSize), out.rangeSizes(0, out.frameCount()));
            // Asked again, from what was read the first time.
            EXPECT_EQ(quarnel::EstimateWriteJob(job, &cache), estimates);
        }
    }
    // Most ways are written; a few are refused (odd frames in 16-bit
    // little-endian words, frames over their slot).
    EXPECT_GE(compared, 50);
    // At least one way of writing must be refused, so the refusal path is compared too.
    EXPECT_GE(refused, 1);
}
