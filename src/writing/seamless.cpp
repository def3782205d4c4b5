// SPDX-License-Identifier: GPL-3.0-or-later
#include "writing/seamless.h"

#include "stream/ioerror.h"
#include "stream/position.h"
#include "writing/delay.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace quarnel {

namespace {

// count frames of a stream from frame from on, read through its descriptor
// in one go: their bytes, and each frame's hash.
class FrameRun
{
public:
    // Reads once, from the first frame's offset to the end of the last, so every frame is a view
    // into one buffer; with count zero or less nothing is read and both lists stay empty.
    FrameRun(const StreamSource &source, std::int32_t from, std::int32_t count)
    {
        const FrameIndex &index = source.index();
        if (count <= 0)
            return;
        m_base = index.frameOffset(from);
        // The run is taken as contiguous in index order: from is its lowest offset and the frame
        // at from + count - 1 ends it.
        const std::int64_t end = index.frameOffset(from + count - 1) + index.frameLength(from + count - 1);
        m_bytes.resize(static_cast<std::size_t>(end - m_base));
        // Shrinks the buffer to the count readAt returns, so where the file is shorter than its
        // index says, the frames past its end get empty views.
        m_bytes.resize(source.bytes().readAt(m_base, m_bytes.data(), m_bytes.size()));
        for (std::int32_t n = from; n < from + count; ++n) {
            const std::string_view frame = this->frame(index.frameOffset(n), index.frameLength(n));
            m_frames.push_back(frame);
            // The hashes only find candidates for the search; RepeatedFrames compares the bytes
            // themselves before it takes a run.
            m_hashes.push_back(std::hash<std::string_view>{}(frame));
        }
    }

    const std::vector<std::size_t> &hashes() const { return m_hashes; }
    std::string_view frame(std::size_t i) const { return m_frames[i]; }

private:
    // A frame's bytes, or nothing where the file ended before them.
    std::string_view frame(std::int64_t offset, std::int64_t length) const
    {
        const auto at = static_cast<std::size_t>(offset - m_base);
        // A frame that reaches past the bytes read gets an empty view, which RepeatedFrames never
        // counts as a match.
        if (at + static_cast<std::size_t>(length) > m_bytes.size())
            return {};
        return {reinterpret_cast<const char *>(m_bytes.data()) + at, static_cast<std::size_t>(length)};
    }

    std::int64_t m_base = 0;
    std::vector<unsigned char> m_bytes;
    std::vector<std::string_view> m_frames;
    std::vector<std::size_t> m_hashes;
};

// The frames from the end of a stream, or from its start, within the bytes
// searched.
std::int32_t FramesWithin(const FrameIndex &index, bool fromEnd)
{
    // Counts frames inward from the chosen edge while their span from that edge is at most
    // kRepeatSearchBytes. Example: frames of 1 MiB each give spans of 1, 2, 3 and 4 MiB, which all
    // pass, then 5 MiB stops it, so 4 is returned. The caller must ensure the index has frames.
    const std::int32_t frames = index.frameCount();
    std::int32_t within = 0;
    const std::int64_t first = index.frameOffset(0);
    const std::int64_t last = index.frameOffset(frames - 1) + index.frameLength(frames - 1);
    for (; within < frames; ++within) {
        const std::int32_t n = fromEnd ? frames - 1 - within : within;
        const std::int64_t bytes =
            fromEnd ? last - index.frameOffset(n) : index.frameOffset(n) + index.frameLength(n) - first;
        if (bytes > kRepeatSearchBytes)
            break;
    }
    return within;
}

} // namespace

std::int32_t RepeatedFrames(const StreamSource &before, const StreamSource &after)
{
    const FrameIndex &a = before.index();
    const FrameIndex &b = after.index();
    // Frames can only be compared when both indexes come from frame headers and share one packing;
    // an empty stream has nothing to repeat.
    if (!a.fromHeaders() || !b.fromHeaders() || a.packing() != b.packing() || a.frameCount() == 0
        || b.frameCount() == 0)
        return 0;
    // Both runs have the same length, most, so a match can end no later than tail's last frame.
    const std::int32_t most = std::min(FramesWithin(a, true), FramesWithin(b, false));
    if (most == 0)
        return 0;
    const FrameRun tail(before, a.frameCount() - most, most);
    const FrameRun head(after, 0, most);

    // The longest start of head's hashes that ends tail's (the state of a
    // Knuth-Morris-Pratt search for head in tail once tail is read); its
    // borders are the shorter ones.
    const std::vector<std::size_t> &pattern = head.hashes();
    // border[i] is the length of the longest proper prefix of head's hashes that also ends its
    // first i + 1 hashes.
    std::vector<std::int32_t> border(pattern.size(), 0);
    for (std::size_t i = 1, k = 0; i < pattern.size(); ++i) {
        while (k > 0 && pattern[i] != pattern[k])
            k = static_cast<std::size_t>(border[k - 1]);
        if (pattern[i] == pattern[k])
            ++k;
        border[i] = static_cast<std::int32_t>(k);
    }
    std::size_t matched = 0;
    for (const std::size_t hash : tail.hashes()) {
        // A full match falls back through border before the next hash is compared, so
        // pattern[matched] is never read past its end. After the loop, matched is the longest
        // prefix of head that ends tail.
        while (matched > 0 && (matched == pattern.size() || pattern[matched] != hash))
            matched = static_cast<std::size_t>(border[matched - 1]);
        if (pattern[matched] == hash)
            ++matched;
    }
    // Of the runs that repeat, the shortest: where frames recur within a
    // stream (a steady tone, silence, a looped piece) a longer run may repeat
    // by chance, and taking it would lose frames that belong to the stream.
    std::vector<std::size_t> lengths;
    // Follows the border chain to collect every prefix of head that also ends tail, longest first.
    // Example: head hashes A B A B and a tail ending A B A B give matched 4, then border[3] = 2,
    // then border[1] = 0, so lengths holds 4 and 2.
    for (; matched > 0; matched = static_cast<std::size_t>(border[matched - 1]))
        lengths.push_back(matched);
    // Walks the lengths from shortest to longest and takes the first one whose frames agree byte
    // for byte, which guards against hash collisions.
    for (auto length = lengths.rbegin(); length != lengths.rend(); ++length) {
        bool same = true;
        for (std::size_t i = 0; same && i < *length; ++i) {
            const std::string_view x = tail.frame(static_cast<std::size_t>(most) - *length + i);
            same = !x.empty() && x == head.frame(i);
        }
        if (same)
            return static_cast<std::int32_t>(*length);
    }
    return 0;
}

SeamlessJoin PlanSeamlessJoin(std::span<const SeamlessInput> inputs, std::span<const double> gaps,
                              const SeamGapFinder &found)
{
    std::int64_t copies = 0;
    for (const SeamlessInput &input : inputs)
        copies += std::max<std::int64_t>(input.repeats, 0);
    // Copies with zero or negative repeats add nothing. Example: repeats of 2 and 1 give 3 copies
    // and 2 seams, so gaps must hold 0, 1 or 2 values.
    const std::int64_t seams = std::max<std::int64_t>(copies - 1, 0);
    if (gaps.size() > 1 && static_cast<std::int64_t>(gaps.size()) != seams)
        throw IoError(Message{MessageId::GapCount, {static_cast<std::int64_t>(gaps.size()), seams}});

    SeamlessJoin join;
    // Caches RepeatedFrames per pair of sources, so an input that meets the same neighbour again
    // is not read and searched a second time.
    std::map<std::pair<const StreamSource *, const StreamSource *>, std::int32_t> repeats;
    // A piece like the one before it (an input repeated) repeats that one.
    const auto add = [&](WritePiece piece) {
        // A piece equal in every compared field to the last one only bumps that piece's repeats,
        // so a repeated input stays a single piece.
        if (!join.pieces.empty()) {
            WritePiece &last = join.pieces.back();
            if (last.source == piece.source && last.from == piece.from && last.count == piece.count
                && last.silence == piece.silence) {
                ++last.repeats;
                return;
            }
        }
        join.pieces.push_back(std::move(piece));
    };
    const SeamlessInput *previous = nullptr;
    std::size_t previousInput = 0;
    std::int64_t number = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const SeamlessInput &input = inputs[i];
        for (std::int64_t copy = 0; copy < input.repeats; ++copy) {
            std::int32_t repeated = 0;
            if (previous) {
                const StreamSource &before = *previous->source;
                double gap = 0;
                std::optional<double> told;
                // Declared gaps take priority and leave told empty, so at a declared seam the
                // repeated frames are still searched for; found is asked only when no gaps are
                // given.
                if (!gaps.empty())
                    gap = gaps[gaps.size() == 1 ? 0 : static_cast<std::size_t>(number)];
                else if (found && (told = found(before, *input.source)))
                    gap = *told;
                // Streams whose own times part them repeat no frames.
                if (!told || *told <= 0) {
                    const auto key = std::make_pair(&before, input.source.get());
                    const auto known = repeats.find(key);
                    repeated = known != repeats.end()
                        ? known->second
                        : repeats.emplace(key, RepeatedFrames(before, *input.source)).first->second;
                }
                // number counts seams from 1 across all copies, and before it is incremented it
                // indexes gaps.
                Seam seam{previousInput, i, ++number, 1, repeated};
                seam.gapMilliseconds = gap;
                const std::int32_t last = before.index().frameCount() - 1;
                // The silence is sized in frames as long as the last frame of the stream before.
                // Example: a 65 ms gap with 0.02 s frames, if NearestFrameCount gives 3, plays 60
                // ms and leaves 5 ms as remainingMilliseconds.
                if (seam.gapMilliseconds > 0 && last >= 0) {
                    const double frame = FrameSeconds(before.index(), last);
                    seam.silentFrames = NearestFrameCount(seam.gapMilliseconds, frame, before.path());
                    seam.silenceMilliseconds = seam.silentFrames * frame * 1000;
                    if (seam.silentFrames > 0)
                        add({previous->source, last, seam.silentFrames, 1, true});
                }
                // A seam that matches the one before it in sides, repeated frames and gap widens
                // that entry's alike count. silentFrames is not compared, since it follows from
                // the same stream and gap.
                Seam *alike = join.seams.empty() ? nullptr : &join.seams.back();
                if (alike && alike->before == seam.before && alike->after == seam.after
                    && alike->repeated == seam.repeated && alike->gapMilliseconds == seam.gapMilliseconds)
                    ++alike->alike;
                else
                    join.seams.push_back(seam);
            }
            // Starts this copy at frame repeated, which leaves out the frames that already closed
            // the stream before it.
            add({input.source, repeated, WritePiece::kAllFrames, 1, false});
            previous = &input;
            previousInput = i;
        }
    }
    return join;
}

std::vector<Message> SeamMessages(const SeamlessJoin &join, std::span<const SeamlessInput> inputs)
{
    std::vector<Message> lines;
    for (const Seam &seam : join.seams) {
        // Alike seams share one label, for example "3-5" when first is 3 and alike is 3.
        const std::string number = seam.alike == 1
            ? std::to_string(seam.first)
            : std::to_string(seam.first) + "-" + std::to_string(seam.first + seam.alike - 1);
        lines.push_back({MessageId::SeamRepeated,
                         {std::int64_t{seam.repeated}, number, inputs[seam.before].source->path().string(),
                          inputs[seam.after].source->path().string()}});
        // Any nonzero gap gets a line, including a negative one, even where it rounds to no silent
        // frames.
        if (seam.gapMilliseconds != 0)
            lines.push_back({MessageId::SeamGap,
                             {std::int64_t{seam.silentFrames}, number, SignedMilliseconds(seam.gapMilliseconds),
                              SignedMilliseconds(seam.remainingMilliseconds())}});
    }
    return lines;
}

} // namespace quarnel
