/*
 * Tests the frame-range cut (ExtractFrameRange), the join (ConcatenateEntries) and the output
 * layer under them (SafeOutput, OutputSet). Each test builds streams with MakeStream in a TempDir,
 * runs a job and compares the output byte for byte with slices of its sources. Many tests also
 * check the failure side: the error text through ErrorOf, an existing target left as it was, and a
 * directory listing with no leftover files. Some tests change process-wide state (the file size
 * limit, the SIGXFSZ handler, the signal mask, the user through Unprivileged) and restore it
 * before they end, so later tests run unchanged.
 */
#include "support/errorof.h"
#include "support/tempdir.h"
#include "support/unprivileged.h"

#include "stream/ioerror.h"
#include "writing/concatenate.h"
#include "writing/extract.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quarnel;

namespace {

// The repeat count stays text because ConcatenateEntries parses it itself and rejects forms such
// as "two", "-2", "+2" and " 2", as the failure test checks.
JoinEntry Entry(const std::filesystem::path &path, std::string repeats)
{
    JoinEntry entry;
    entry.Path = path.string();
    entry.RepeatCount = std::move(repeats);
    return entry;
}

// The expected output is source.substr(offset, length). PastTheEndStopsWithTheSource: 10 frames of
// 100 plus a 30-byte tail make 1030 bytes, and frames 8 to 12 start at 800 and stop at the
// source's end, 230 bytes on, tail included. WholeStreamLeavesPartialFrameOut instead asks for
// exactly 20 frames, so its 37-byte tail is left out.
struct CutCase
{
    const char *name;
    int frames, frameSize, tail;
    int fromFrame, frameCount;
    std::size_t offset, length; // of the expected bytes in the source
};

// Lets gtest print a case by its name in failure messages.
std::ostream &operator<<(std::ostream &out, const CutCase &c)
{
    return out << c.name;
}

class Cut : public testing::TestWithParam<CutCase>
{
};

TEST_P(Cut, CopiesTheRangeByteForByte)
{
    const CutCase &c = GetParam();
    TempDir dir;
    const std::string source = MakeStream(c.frames, c.frameSize, c.tail);
    const auto sourcePath = dir.write("source.dts", source);

    ExtractFrameRange(sourcePath, dir / "cut.dts", c.fromFrame, c.frameCount, c.frameSize);
    EXPECT_EQ(ReadFile(dir / "cut.dts"), source.substr(c.offset, c.length));
}

// The name generator turns each case's name into the test name, so the names must be unique
// identifiers. ManyTransfers copies 1400 × 2012 = 2,816,800 bytes starting at byte 14,084.
INSTANTIATE_TEST_SUITE_P(Ranges, Cut,
                         testing::Values(CutCase{"WholeStreamLeavesPartialFrameOut", 20, 100, 37, 0, 20, 0, 2000},
                                         CutCase{"ThreeFramesOf700", 10, 700, 0, 2, 3, 1400, 2100},
                                         CutCase{"ExactlyOneBlock", 8, 512, 0, 4, 4, 2048, 2048},
                                         CutCase{"TenToTwentyOfFifty", 40, 50, 0, 10, 10, 500, 500},
                                         CutCase{"PastTheEndStopsWithTheSource", 10, 100, 30, 8, 5, 800, 230},
                                         CutCase{"StartPastTheEndIsEmpty", 10, 100, 0, 12, 3, 0, 0},
                                         CutCase{"ManyTransfers", 1500, 2012, 0, 7, 1400, 7 * 2012, 1400 * 2012}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(CutTest, RealStream)
{
    TempDir dir;
    // A real sample: frames 90 to 93 of 2012 bytes are bytes 181,080 up to 189,128 of the file.
    const auto source = SamplePath("tone-5.1-1509k.dts");
    ExtractFrameRange(source, dir / "cut.dts", 90, 4, 2012);
    EXPECT_EQ(ReadFile(dir / "cut.dts"), ReadFile(source).substr(90 * 2012, 4 * 2012));
}

TEST(CutTest, TargetNamingTheSourceGetsTheCut)
{
    TempDir dir;
    const std::string source = MakeStream(30, 64);
    const auto path = dir.write("stream.dts", source);
    // The source and the target are the same file. The cut must read the original before it is
    // replaced, and the listing shows that nothing else is left in the folder.
    ExtractFrameRange(path, path, 5, 10, 64);
    EXPECT_EQ(ReadFile(path), source.substr(5 * 64, 10 * 64));
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"stream.dts"});
}

TEST(CutTest, MissingSourceLeavesTheTargetAlone)
{
    TempDir dir;
    const auto target = dir.write("target.dts", "keep me");
    // A missing source fails before the target is touched: an existing target keeps its bytes, and
    // a new one is never created.
    EXPECT_EQ(ErrorOf([&] { ExtractFrameRange(dir / "missing.dts", target, 0, 1, 10); }), "File not found");
    EXPECT_EQ(ReadFile(target), "keep me");
    EXPECT_EQ(ErrorOf([&] { ExtractFrameRange(dir / "missing.dts", dir / "new.dts", 0, 1, 10); }), "File not found");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"target.dts"});

    // A target in a folder that does not exist is reported differently from a missing source.
    EXPECT_EQ(ErrorOf([&] { ExtractFrameRange(target, dir / "no folder" / "new.dts", 0, 1, 2); }), "Invalid filename");
}

TEST(CutTest, ReportsProgressUpToTheBytesItWrites)
{
    TempDir dir;
    const auto source = dir.write("source.dts", MakeStream(1000, 2048, 10));
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    // The source holds 1000 frames of 2048 bytes plus 10. Asking for 2000 frames from frame 100 is
    // clipped to the source's end: 900 × 2048 + 10 = 1,843,210 bytes. The first report is (0,
    // total) and the last is (total, total). Since total never changes, is_sorted checks that done
    // never goes back.
    ExtractFrameRange(source, dir / "cut.dts", 100, 2000, 2048,
                      [&](std::int64_t done, std::int64_t total) { reports.emplace_back(done, total); });
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), std::make_pair(std::int64_t{0}, std::int64_t{900 * 2048 + 10}));
    EXPECT_EQ(reports.back(), std::make_pair(std::int64_t{900 * 2048 + 10}, std::int64_t{900 * 2048 + 10}));
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

TEST(JoinTest, WritesEachFileItsRepeatCountOfTimes)
{
    TempDir dir;
    const std::string a = MakeStream(3, 100, 7);
    const std::string b = MakeStream(5, 60);
    const std::string c = MakeStream(2, 2012);
    const auto pa = dir.write("a.dts", a);
    const auto pb = dir.write("b.dts", b);
    const auto pc = dir.write("c.dts", c);

    const struct
    {
        std::vector<JoinEntry> entries;
        std::string expected;
    } cases[] = {
        {{Entry(pa, "2"), Entry(pb, "1")}, a + a + b},
        {{Entry(pa, "3"), Entry(pb, "1")}, a + a + a + b},
        {{Entry(pa, "0"), Entry(pb, "1"), Entry(pc, "0")}, b},
        {{Entry(pc, "1"), Entry(pa, "1"), Entry(pc, "1")}, c + a + c}, // frame sizes differ
        {{}, ""},
    };
    // Each case rewrites the same joined.dts, so every case also checks that a join replaces an
    // earlier output. A count of "0" leaves its file out, and an empty list gives an empty file.
    for (const auto &testCase : cases) {
        ConcatenateEntries(dir / "joined.dts", testCase.entries);
        EXPECT_EQ(ReadFile(dir / "joined.dts"), testCase.expected);
    }
}

TEST(JoinTest, TargetNamingAnInputJoinsTheOriginal)
{
    TempDir dir;
    const std::string a = MakeStream(4, 100);
    const std::string b = MakeStream(3, 50);
    const auto pa = dir.write("a.dts", a);
    const auto pb = dir.write("b.dts", b);
    // The target is also an input, named twice. The result b + a + a holds a's original bytes, so
    // the inputs are read before the target is replaced.
    ConcatenateEntries(pa, std::vector{Entry(pb, "1"), Entry(pa, "2")});
    EXPECT_EQ(ReadFile(pa), b + a + a);
}

TEST(JoinTest, FailureLeavesAnExistingTargetAsItWas)
{
    TempDir dir;
    const auto a = dir.write("a.dts", MakeStream(4, 100));
    const auto target = dir.write("target.dts", "previous");
    const auto before = Listing(dir);

    // The second entry is missing, and the invalid counts fail too. After all of them, the target
    // and the listing must be unchanged, with no temporary file left behind.
    EXPECT_EQ(ErrorOf([&] {
                  ConcatenateEntries(target, std::vector{Entry(a, "1"), Entry(dir / "gone.dts", "1")});
              }),
              "File not found");
    for (const char *count : {"two", "-2", "+2", " 2"}) {
        EXPECT_EQ(ErrorOf([&] { ConcatenateEntries(target, std::vector{Entry(a, count)}); }),
                  "'" + std::string(count) + "' is not a valid repeat count");
    }
    EXPECT_EQ(ReadFile(target), "previous");
    EXPECT_EQ(Listing(dir), before);
}

TEST(JoinTest, ReportsProgressAgainstTheWholeOutput)
{
    TempDir dir;
    const auto a = dir.write("a.dts", MakeStream(600, 2048));
    std::int64_t lastDone = -1, lastTotal = -1;
    // Done must never decrease, and the last report must be the whole output: 3 × 600 × 2048 =
    // 3,686,400 bytes.
    ConcatenateEntries(dir / "joined.dts", std::vector{Entry(a, "3")}, [&](std::int64_t done, std::int64_t total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
    });
    EXPECT_EQ(lastDone, 3 * 600 * 2048);
    EXPECT_EQ(lastTotal, 3 * 600 * 2048);
}

// Reads everything written to a pipe, on a thread of its own, or writes
// bytes into one: the other end of a job that uses the pipe.
class PipeEnd
{
public:
    // The thread reads the pipe until the writing side closes it.
    static PipeEnd Reader(std::filesystem::path pipe)
    {
        return PipeEnd([pipe](std::string &bytes) { bytes = ReadFile(pipe); });
    }
    static PipeEnd Writer(std::filesystem::path pipe, std::string bytes)
    {
        return PipeEnd([pipe, bytes](std::string &) { std::ofstream(pipe, std::ios::binary) << bytes; });
    }
    // Must be called before the PipeEnd is destroyed: destroying a std::thread that can still be
    // joined calls std::terminate.
    std::string finish()
    {
        m_thread.join();
        return m_bytes;
    }

private:
    // The thread captures this, so the object must never move. The factories return a prvalue,
    // which C++17 elides into the caller's variable. m_bytes is declared before m_thread, so the
    // string already exists when the thread starts writing into it.
    explicit PipeEnd(std::function<void(std::string &)> work) : m_thread([this, work] { work(m_bytes); }) { }
    std::string m_bytes;
    std::thread m_thread;
};

// mkfifo fails if the name already exists, so a TempDir can hold one pipe; tests reuse it.
std::filesystem::path MakePipe(const TempDir &dir)
{
    const auto pipe = dir / "pipe";
    if (::mkfifo(pipe.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    return pipe;
}

// A pipe or a device is written in place, through plain writes, and stays
// what it is.
TEST(OutputTest, PipeIsWrittenInPlace)
{
    TempDir dir;
    const std::string a = MakeStream(700, 2048, 5);
    const auto source = dir.write("a.dts", a);
    const auto pipe = MakePipe(dir);

    // The reader starts first: opening a FIFO for writing blocks until a reader opens it.
    PipeEnd cut = PipeEnd::Reader(pipe);
    ExtractFrameRange(source, pipe, 3, 600, 2048);
    EXPECT_EQ(cut.finish(), a.substr(3 * 2048, 600 * 2048));

    PipeEnd join = PipeEnd::Reader(pipe);
    ConcatenateEntries(pipe, std::vector{Entry(source, "2")});
    EXPECT_EQ(join.finish(), a + a);
    // Both jobs wrote through the FIFO; it was not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

TEST(OutputTest, DevicesAreWrittenInPlace)
{
    TempDir dir;
    // Opens the folder to every user, so the unprivileged user can read the source.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const auto source = dir.write("source.dts", MakeStream(20, 1024));
    {
        // Were a device ever replaced, only root could do it.
        Unprivileged user;
        // Writing to /dev/full fails with ENOSPC, shown as "Disk full". /dev/null accepts the
        // bytes, so ErrorOf reports "no error".
        EXPECT_EQ(ErrorOf([&] { ExtractFrameRange(source, "/dev/full", 0, 10, 1024); }), "Disk full");
        EXPECT_EQ(ErrorOf([&] { ConcatenateEntries("/dev/full", std::vector{Entry(source, "1")}); }), "Disk full");
        EXPECT_EQ(ErrorOf([&] { ExtractFrameRange(source, "/dev/null", 0, 10, 1024); }), "no error");
    }
    // After the jobs, both devices are still character devices.
    for (const char *device : {"/dev/full", "/dev/null"}) {
        struct stat st;
        ASSERT_EQ(::stat(device, &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
    }
}

TEST(OutputTest, SizeLimitIsFileTooLarge)
{
    // A file size limit makes the write that crosses it store only part of
    // its bytes, as a full disk would. The cut copies between two files in
    // the kernel; the join reads a pipe, so its bytes go through write().
    TempDir dir;
    const std::string stream = MakeStream(3, 1000);
    const auto source = dir.write("source.dts", stream);
    const auto pipe = MakePipe(dir);
    const auto target = dir.write("target.dts", "previous");
    const auto before = Listing(dir);

    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 2500 bytes is below the 3000-byte stream, so both jobs cross the limit partway.
    limited.rlim_cur = 2500;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string cutError = ErrorOf([&] { ExtractFrameRange(source, target, 0, 3, 1000); });
    // The writer thread must exist before the join opens the pipe for reading, or the read would
    // wait for a writer that never comes.
    PipeEnd writer = PipeEnd::Writer(pipe, stream);
    const std::string joinError = ErrorOf([&] { ConcatenateEntries(target, std::vector{Entry(pipe, "1")}); });
    writer.finish();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(cutError, "File too large");
    EXPECT_EQ(joinError, "File too large");
    EXPECT_EQ(ReadFile(target), "previous");
    EXPECT_EQ(Listing(dir), before);
}

TEST(OutputTest, ANewTargetNeverReplacesAFileThatAppeared)
{
    // Two jobs writing the same new file: the first to finish has it, the
    // other fails and leaves no trace.
    TempDir dir;
    const auto target = dir / "new.dts";
    // With Replace::Never, an existing target is an error. Bytes written stay unnamed until
    // commit, as the empty listing shows.
    SafeOutput first(target, Replace::Never);
    SafeOutput second(target, Replace::Never);
    first.write("first", 5);
    second.write("second", 6);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{}); // nothing named before it is whole
    first.commit();
    // The first commit took the name, so the second fails without touching the first's file.
    EXPECT_EQ(ErrorOf([&] { second.commit(); }), "File exists");
    EXPECT_EQ(ReadFile(target), "first");
    // A SafeOutput for a name that already exists fails as soon as it is constructed.
    EXPECT_EQ(ErrorOf([&] { SafeOutput third(target, Replace::Never); }), "File exists");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"new.dts"});
}

// Outputs put in place together: a signal that comes meanwhile finds them
// all taken back, every file they replaced as it was, before it ends the
// program; none of them had a name before.
TEST(OutputTest, ASignalWhileOutputsArePutInPlaceTakesThemBack)
{
    TempDir dir;
    dir.write("old.dts", "old");
    sigset_t term, saved;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // SIGTERM is blocked in this thread, so raise() leaves it pending instead of ending the test.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &saved), 0);
    {
        OutputSet outputs;
        for (const char *name : {"old.dts", "new.dts"}) {
            SafeOutput &output = outputs.add(dir / name, Replace::Allowed);
            output.write("written", 7);
            // Each output is finished before the set is committed as a whole.
            outputs.finish(output);
        }
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"old.dts"});
        ::raise(SIGTERM); // held off here, as it would be by commit()
        try {
            // commit() finds the pending SIGTERM, takes back the outputs it had put in place and
            // throws IoError with EINTR.
            outputs.commit();
            ADD_FAILURE() << "put in place";
        } catch (const IoError &error) {
            EXPECT_EQ(error.errnum(), EINTR);
        }
    }
    int number = 0;
    // sigwait takes the pending SIGTERM, so unblocking it on the next line does not end the
    // process.
    EXPECT_EQ(sigwait(&term, &number), 0); // taken, not left to end the test
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"old.dts"});
    EXPECT_EQ(ReadFile(dir / "old.dts"), "old");
}

TEST(OutputTest, ReplacedFileKeepsItsModeAndLinksStayLinks)
{
    TempDir dir;
    const std::string source = MakeStream(10, 100);
    const auto sourcePath = dir.write("source.dts", source);
    const auto target = dir.write("target.dts", "old");
    std::filesystem::permissions(target,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                                     | std::filesystem::perms::group_read);
    std::filesystem::create_symlink("target.dts", dir / "link.dts");

    // Cutting through a symlink writes the file it points to and keeps the link a link. The
    // replaced file keeps its mode (0640).
    ExtractFrameRange(sourcePath, dir / "link.dts", 2, 3, 100);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.dts"));
    EXPECT_EQ(ReadFile(target), source.substr(200, 300));
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                  | std::filesystem::perms::group_read);
}

TEST(OutputTest, TargetNameMayBeAsLongAsNamesGet)
{
    TempDir dir;
    const std::string stream = MakeStream(10, 100);
    const auto source = dir.write("source.dts", stream);
    // The name is 251 + 4 = 255 characters, the usual limit for one name on Linux file systems.
    // The job must manage without a longer name next to the target.
    const auto target = dir / (std::string(251, 'n') + ".dts");
    ExtractFrameRange(source, target, 1, 2, 100);
    EXPECT_EQ(ReadFile(target), stream.substr(100, 200));
}

TEST(OutputTest, ReadOnlyTargetIsNotReplaced)
{
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const auto source = dir.write("source.dts", MakeStream(10, 100));
    const auto target = dir.write("target.dts", "protected");
    // The target is 0404, readable but not writable. The unprivileged user is denied, while a new
    // file in the same writable folder succeeds.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
    {
        Unprivileged user;
        EXPECT_EQ(ErrorOf([&] { ExtractFrameRange(source, target, 0, 1, 100); }), "File access denied");
        EXPECT_EQ(ErrorOf([&] { ExtractFrameRange(source, dir / "new.dts", 0, 1, 100); }), "no error");
    }
    EXPECT_EQ(ReadFile(target), "protected");
}

TEST(OutputTest, WritableFileInAReadOnlyFolderNamesTheFolder)
{
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const auto folder = dir / "locked";
    std::filesystem::create_directory(folder);
    const auto source = dir.write("source.dts", MakeStream(10, 100));
    const auto target = dir.write("locked/target.dts", "kept");
    std::filesystem::permissions(target, std::filesystem::perms::all);
    // The folder is 0755 and the target 0777: the file itself is writable, but the unprivileged
    // user cannot create files beside it. The error's detail names the folder.
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_read
                                     | std::filesystem::perms::group_exec | std::filesystem::perms::others_read
                                     | std::filesystem::perms::others_exec);
    {
        Unprivileged user;
        try {
            ExtractFrameRange(source, target, 0, 1, 100);
            ADD_FAILURE() << "no error";
        } catch (const IoError &error) {
            EXPECT_STREQ(error.what(), "File access denied");
            ASSERT_TRUE(error.detail());
            EXPECT_EQ(EnglishText(*error.detail()),
                      "The new file is written in the folder " + folder.string()
                          + " first, and that folder can't be written to: choose a folder you may write to, or "
                            "get the right to write to this one.");
        }
    }
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    EXPECT_EQ(ReadFile(target), "kept");
}

// 5 GiB of sparse file: offsets and counts past 32 bits, without the disk.
TEST(LargeStreamTest, CutNearTheEndAndJoinSizedPastFourGiB)
{
    constexpr std::int64_t kFrameSize = 4096;
    // 5 GiB is 5,368,709,120 bytes, and kFrames = 1,310,720 frames fits in 32 bits.
    constexpr std::int64_t kSize = 5LL << 30;
    constexpr std::int32_t kFrames = kSize / kFrameSize;
    TempDir dir;
    const std::string lastFrames = MakeStream(3, kFrameSize);
    // Only the last three frames hold data; everything before them is a hole.
    const auto large = dir.writeSparse("large.dts", kSize, {{kSize - 3 * kFrameSize, lastFrames}});

    // The last two frames are lastFrames from byte 4096 on.
    ExtractFrameRange(large, dir / "cut.dts", kFrames - 2, 2, kFrameSize);
    EXPECT_EQ(ReadFile(dir / "cut.dts"), lastFrames.substr(kFrameSize));

    // Copying 5 GiB of holes takes too long for a test; the job's count of
    // the bytes to write is what must not wrap. A progress callback that
    // throws ends the job once it has announced it.
    const auto small = dir.write("small.dts", MakeStream(3, 100));
    const auto before = Listing(dir);
    std::int64_t total = 0;
    // The callback throws on its first report, so the job ends after announcing a total of kSize +
    // 2 × 300 = 5,368,709,720 bytes, past 32 bits. The unchanged listing shows that no partial
    // joined.dts is left behind.
    const std::string error = ErrorOf([&] {
        ConcatenateEntries(dir / "joined.dts", std::vector{Entry(large, "1"), Entry(small, "2")},
                           [&](std::int64_t, std::int64_t t) {
                               total = t;
                               throw IoError("stopped");
                           });
    });
    EXPECT_EQ(error, "stopped");
    EXPECT_EQ(total, kSize + 600);
    EXPECT_EQ(Listing(dir), before);
}

} // namespace
