// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/sampleconverter.h"
#include "stream/bytesource.h"
#include "stream/file.h"
#include "stream/frameindex.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarnel {

struct DecoderOptions
{
    // The core of each frame only, skipping DTS-HD extensions: enough for
    // an overview, and quicker.
    bool coreOnly = false;
    // Frames decoded and discarded before a range that does not follow the
    // last one decoded, so that the filters' history is that of the stream.
    int settleFrames = 2;
};

// The samples of one decoded frame: a plane of floats per channel.
struct DecodedFrame
{
    std::int32_t frame = 0;
    int sampleRate = 0;
    int samples = 0;               // per channel
    std::uint64_t channelMask = 0; // libavutil's AV_CH_* bits, in the planes' order
    std::span<const float *const> planes;
};

// Why a frame could not be decoded: the decoder's error code and what it
// said about it (in English, as libavcodec words it).
struct FrameRejection
{
    std::int32_t frame = 0;
    std::int64_t offset = 0;
    int code = 0;
    std::string message;
};

// The decoder could not be set up at all (no DCA decoder in the libavcodec
// found at run time, or no memory).
class DecoderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Decodes frames of a measured stream in any packing. Frames are read from
// the file where the index says they are, so bytes before the first frame
// and damaged bytes never reach the decoder. Not thread-safe: one decoder a
// thread (decoders on several threads may read the same file's source).
class FrameDecoder
{
public:
    // Called for every frame of the range decoded; returning false stops.
    using FrameSink = std::function<bool(const DecodedFrame &)>;
    // Called for every frame of the range that the decoder rejects.
    using RejectSink = std::function<void(const FrameRejection &)>;

    // Opens the file (IoError when it cannot be read) and the decoder.
    FrameDecoder(const std::filesystem::path &file, const FrameIndex &index, DecoderOptions options = {});
    // Reads the frames from bytes, which must outlive the decoder: the
    // descriptor a stream was measured through.
    FrameDecoder(ByteSource &bytes, const FrameIndex &index, DecoderOptions options = {});
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder &) = delete;
    FrameDecoder &operator=(const FrameDecoder &) = delete;

    const FrameIndex &index() const { return m_index; }

    // Decodes count frames from frame from on. The settling frames are
    // decoded first unless the range follows the last one decoded. Returns
    // false when a sink asked to stop.
    bool decode(std::int32_t from, std::int32_t count, const FrameSink &sink, const RejectSink &rejected = {});

private:
    struct Codec;

    void open();
    bool feed(std::int32_t frame, std::span<const unsigned char> bytes, bool deliver, const FrameSink &sink,
              const RejectSink &rejected);

    std::unique_ptr<InputFile> m_file; // one opened for this decoder
    std::unique_ptr<FileSource> m_fileBytes;
    ByteSource &m_bytes;
    const FrameIndex &m_index;
    DecoderOptions m_options;
    std::unique_ptr<Codec> m_codec;
    std::int32_t m_next = -1;    // the frame that follows the last one decoded
    SampleConverter m_converter; // for samples that are not float planes
    std::vector<float> m_converted;
    std::vector<const float *> m_planes;
};

} // namespace quarnel
