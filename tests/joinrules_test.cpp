// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tempdir.h"

#include "stream/frameindex.h"
#include "stream/handybits.h"
#include "writing/joinrules.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace quarnel;

namespace {

// Measures a sample stream, found by file name through SamplePath, into a FrameIndex.
FrameIndex Measured(const char *name)
{
    return FrameIndex::Measure(SamplePath(name));
}

// Each case gives two indexes, whether joining them is refused or needs consent, and the pairs of
// sample rates and channel arrangements expected to differ. An empty pair means that field is not
// reported as different. For example, the same tone at 48000 and 44100 Hz differs only in rate,
// which needs consent but is not refused.
TEST(JoinRulesTest, SaysHowTwoStreamsDiffer)
{
    const FrameIndex stereo48 = Measured("tone-stereo-768k.dts");
    const FrameIndex le16 = Measured("tone-stereo-768k-le16.dts");
    const FrameIndex stereo44 = Measured("tone-stereo-44k-1411k.dts");
    const FrameIndex surround = Measured("tone-5.1-1509k.dts");
    const FrameIndex hd = Measured("hd-variable-5.1.dts");
    // This index is built from stream info rather than a measured file.
    const FrameIndex legacy = FrameIndex::FromStreamInfo(MeasureStream(950, 100));

    const struct
    {
        const FrameIndex &a, &b;
        bool refused, needsConsent;
        std::pair<int, int> rates;
        std::pair<std::string, std::string> channels;
    } cases[] = {
        {surround, hd, false, false, {}, {}}, // bit rates and sizes may differ
        {stereo48, stereo44, false, true, {48000, 44100}, {}},
        {stereo44, surround, false, true, {44100, 48000}, {"2.0", "5.1"}},
        {stereo48, le16, true, false, {}, {}},
        {legacy, stereo44, false, false, {}, {}}, // what one doesn't know counts as the same
    };
    for (const auto &c : cases) {
        const JoinDifference difference = CompareForJoin(c.a, c.b);
        // The first rate labels a failing case; the cases with no rate difference all show 0.
        SCOPED_TRACE(c.rates.first);
        EXPECT_EQ(difference.refused(), c.refused);
        EXPECT_EQ(difference.needsConsent(), c.needsConsent);
        EXPECT_EQ(difference.sampleRates, c.rates);
        EXPECT_EQ(difference.channelArrangements, c.channels);
    }
    // The packing pair is checked apart from the table, since only the refused case has differing
    // packings.
    const JoinDifference packings = CompareForJoin(stereo48, le16);
    EXPECT_EQ(packings.packings, std::pair(Packing::Be16, Packing::Le16));
}

// Conflicts come back as positions into the input list (first, second) together with their
// JoinDifference.
TEST(JoinRulesTest, ComparesEveryPairNotOnlyWithTheFirst)
{
    // The first input knows no sample rate, so it can't stand for the others.
    const FrameIndex legacy = FrameIndex::FromStreamInfo(MeasureStream(950, 100));
    const FrameIndex stereo48 = Measured("tone-stereo-768k.dts");
    const FrameIndex stereo44 = Measured("tone-stereo-44k-1411k.dts");
    const FrameIndex le16 = Measured("tone-stereo-768k-le16.dts");

    const std::vector<const FrameIndex *> three{&legacy, &stereo48, &stereo44};
    // With only the first input as reference, nothing would be found. Here the 48000 Hz and 44100
    // Hz inputs at positions 1 and 2 are the single conflict. When allowMixed is true, that
    // consent-only conflict is not reported.
    const auto conflicts = FindJoinConflicts(three, false);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].first, 1u);
    EXPECT_EQ(conflicts[0].second, 2u);
    EXPECT_TRUE(conflicts[0].difference.needsConsent());
    EXPECT_TRUE(FindJoinConflicts(three, true).empty());

    // A refusal outweighs an earlier question, and is never allowed.
    const std::vector<const FrameIndex *> refused{&stereo44, &le16, &stereo48};
    // The last conflict found is the packing clash between positions 1 and 2, whichever allowMixed
    // is.
    for (const bool allowMixed : {false, true}) {
        const auto found = FindJoinConflicts(refused, allowMixed);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.back().first, 1u);
        EXPECT_EQ(found.back().second, 2u);
        EXPECT_TRUE(found.back().difference.refused());
    }

    // An input not written takes no part.
    const std::vector<const FrameIndex *> skipped{&stereo48, nullptr, &stereo48};
    // Null entries are skipped, so two copies of one stream give no conflict. With stereo48 and
    // stereo44 followed by a null, exactly one conflict is left.
    EXPECT_TRUE(FindJoinConflicts(skipped, false).empty());
    const std::vector<const FrameIndex *> skippedDifferent{&stereo48, &stereo44, nullptr};
    EXPECT_EQ(FindJoinConflicts(skippedDifferent, false).size(), 1u);
}

// Only plain decimal digits count, leading zeros included, from 0 to 99999. A sign, a space, a
// fraction, trailing text, an empty string, 100000, or a number too large for 64 bits gives
// nullopt.
TEST(JoinRulesTest, RepeatCounts)
{
    const struct
    {
        const char *text;
        std::optional<std::int64_t> count;
    } cases[] = {
        {"0", 0},
        {"1", 1},
        {"99999", 99999},
        {"007", 7},
        {"100000", {}},
        {"", {}},
        {"-1", {}},
        {"+1", {}},
        {"1.5", {}},
        {" 1", {}},
        {"1 ", {}},
        {"3x", {}},
        {"99999999999999999999999", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseRepeatCount(c.text), c.count) << '"' << c.text << '"';
}

// A missing path is fine, an existing file is Exists, and a directory is IsFolder, also when named
// with a trailing ".".
TEST(JoinRulesTest, ChecksATarget)
{
    TempDir dir;
    const auto file = dir / "file.dts";
    EXPECT_EQ(CheckTarget(file), TargetProblem::None);
    // The temporary ofstream is closed at the end of this statement, so the file exists for the
    // next check.
    std::ofstream(file) << "x";
    EXPECT_EQ(CheckTarget(file), TargetProblem::Exists);
    EXPECT_EQ(CheckTarget(dir.path()), TargetProblem::IsFolder);
    EXPECT_EQ(CheckTarget(dir / "."), TargetProblem::IsFolder);
}

} // namespace
