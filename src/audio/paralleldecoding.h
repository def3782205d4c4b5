// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/framedecoder.h"
#include "stream/streamsource.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quarnel {

// Runs work(thread, item) for items [0, count) on threads threads, each item
// once, taken in order; and deliver(item) on the calling thread in the
// items' order, each once its work is done. At most window items are taken
// ahead of the one delivered, so what the items hold in between is bounded.
// deliver returning false stops the rest. An exception from work is thrown
// here once the items before it are delivered; one from deliver, at once.
// Either way the threads have ended when this returns.
bool RunInOrder(int threads, std::int64_t count, int window,
                const std::function<void(int thread, std::int64_t item)> &work,
                const std::function<bool(std::int64_t item)> &deliver);

// The threads a stream is decoded on: asked, or one a processor for 0; but
// one where its bytes can't be read from several threads at once (a track
// of a container, read as its packets come).
int DecodingThreads(const StreamSource &source, int asked = 0);

// A stream's frames decoded on several threads, each with a decoder of its
// own over the stream's one descriptor, in items of work whose results come
// back in order: work(decoder, item) returns an item's Result on its thread,
// deliver(Result &&) takes it on the calling thread and returns false to
// stop. threads as DecodingThreads() takes them. Returns false when
// stopped. Lets IoError and DecoderError through.
template <class Result>
bool DecodeInOrder(const StreamSource &source, const DecoderOptions &options, int threads, std::int64_t count,
                   const std::function<Result(FrameDecoder &decoder, std::int64_t item)> &work,
                   const std::function<bool(Result &&result)> &deliver)
{
    threads = static_cast<int>(std::clamp<std::int64_t>(count, 1, DecodingThreads(source, threads)));
    // One item in hand and one done ahead for each thread.
    const int window = 2 * threads;
    std::vector<std::unique_ptr<FrameDecoder>> decoders(static_cast<std::size_t>(threads));
    std::vector<std::optional<Result>> done(static_cast<std::size_t>(window));
    return RunInOrder(
        threads, count, window,
        [&](int thread, std::int64_t item) {
            std::unique_ptr<FrameDecoder> &decoder = decoders[static_cast<std::size_t>(thread)];
            if (!decoder)
                decoder = std::make_unique<FrameDecoder>(source.bytes(), source.index(), options);
            done[static_cast<std::size_t>(item % window)].emplace(work(*decoder, item));
        },
        [&](std::int64_t item) {
            std::optional<Result> &slot = done[static_cast<std::size_t>(item % window)];
            Result result = std::move(*slot);
            slot.reset();
            return deliver(std::move(result));
        });
}

} // namespace quarnel
