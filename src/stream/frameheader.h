#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarnel {

// How the frames' bits are laid out in the file.
enum class Packing : std::uint8_t {
    Be16, // 16-bit big-endian: the frames as they are
    Le16, // 16-bit little-endian: every byte pair swapped
    Be14, // 14-bit big-endian: 14 bits of the frame in every 16-bit word
    Le14, // 14-bit little-endian: as Be14, byte pairs swapped
};

inline constexpr std::array kPackings{Packing::Be16, Packing::Le16, Packing::Be14, Packing::Le14};

// "16-bit big-endian", "16-bit little-endian", "14-bit big-endian",
// "14-bit little-endian".
std::string_view PackingName(Packing packing);

// Bytes of the file that a frame of streamBytes bytes takes in a packing.
std::int64_t PackedSize(std::int64_t streamBytes, Packing packing);

// The core sync word as each packing lays it out: the one table of them.
// The 14-bit forms end in a nibble whose low bits belong to the header.
struct SyncWord
{
    Packing packing;
    std::size_t length; // 4 or 6 bytes
    std::array<unsigned char, 6> bytes;
    std::array<unsigned char, 6> mask; // the bits of bytes that must match
};

inline constexpr std::array<SyncWord, 4> kSyncWords{{
    {Packing::Be16, 4, {0x7F, 0xFE, 0x80, 0x01, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
    {Packing::Le16, 4, {0xFE, 0x7F, 0x01, 0x80, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
    {Packing::Be14, 6, {0x1F, 0xFF, 0xE8, 0x00, 0x07, 0xF0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}},
    {Packing::Le14, 6, {0xFF, 0x1F, 0x00, 0xE8, 0xF0, 0x07}, {0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF}},
}};

// Whether the bytes begin with the sync word of the packing.
bool HasSyncWord(std::span<const unsigned char> bytes, Packing packing);

// The packing whose sync word the bytes begin with, if any.
std::optional<Packing> SyncPackingAt(std::span<const unsigned char> bytes);

// The fields of a DTS core frame header.
struct CoreHeader
{
    bool normalFrame = true; // FTYPE; false for a termination frame
    int deficitSamples = 31; // SHORT
    bool crcPresent = false; // CPF
    int samples = 0;         // (NBLKS + 1) * 32
    int size = 0;            // FSIZE + 1: bytes of the core frame
    int channelMode = 0;     // AMODE
    int sampleRate = 0;      // Hz, from SFREQ
    int rateCode = 0;        // RATE
    int lfe = 0;             // LFF: 0 without an LFE channel, 1 or 2 with one

    bool operator==(const CoreHeader &) const = default;
};

// kbit/s of a fixed RATE code; none for open (29), variable (30) and
// lossless (31). Code 22 is 1411.2.
std::optional<double> NominalBitRate(int rateCode);

// How users name a channel arrangement: "1.0", "2.0", "5.1", "1+1" (dual
// mono), "2.0 (sum-difference)" and "2.0 (Lt/Rt)" for the two-channel modes
// that are not left and right, "user-defined" for AMODE 16 and up.
std::string ChannelText(int channelMode, int lfe);
inline constexpr char kUserDefinedChannels[] = "user-defined";

// One frame as its headers describe it.
struct FrameHeader
{
    Packing packing = Packing::Be16;
    CoreHeader core;
    std::int64_t extensionSize = 0; // bytes of the DTS-HD extension block; 0 without one
    // Where the extension block starts and how long its header is, in stream
    // bytes; with ExtensionCheck::Deferred its header CRC is still to be checked.
    std::int64_t extensionOffset = 0;
    std::int64_t extensionHeaderSize = 0;
    bool extensionUnchecked = false;
    std::int64_t streamSize = 0; // bytes of the frame, core plus extension, unpacked
    std::int64_t fileSize = 0;   // bytes the frame takes in the file
};

enum class HeaderStatus {
    Valid,     // a whole frame with a valid header
    Invalid,   // no sync word, or a field outside its range
    Truncated, // the bytes end before the header could be read
    Partial,   // a valid header, but the frame runs past the end of the file
};

struct HeaderRead
{
    HeaderStatus status = HeaderStatus::Invalid;
    FrameHeader header;          // when Valid or Partial
    std::size_t bytesNeeded = 0; // when Truncated: how many bytes would do
};

// The most bytes ReadFrameHeader ever needs to decide, whatever the packing:
// a whole core and the longest extension header after it.
std::size_t MaxHeaderBytes();

// Whether an extension block's header CRC is checked by ReadFrameHeader, or
// left to CheckExtensionHeader: a search tests the cheap conditions (the
// fields, a sync word at the frame's declared end) before running a CRC over
// as much as 4 KiB.
enum class ExtensionCheck {
    Now,
    Deferred,
};

// What a stream is beyond its core's figures: its profile, named as ffprobe
// names it, and the full stream's figures, which an extension (XCh, X96, a
// DTS-HD asset) may raise above the core's.
struct StreamIdentity
{
    std::string profile = "DTS"; // "DTS", "DTS-ES", "DTS 96/24", "DTS-HD HRA", "DTS-HD MA", "DTS Express"
    int bitsPerSample = 0;       // of the source PCM; 0 when neither header tells
    std::string channels;        // "7.1"; "8 channels" without a speaker mask
    int sampleRate = 0;          // Hz

    bool operator==(const StreamIdentity &) const = default;
};

// Identifies the frame that begins at bytes[0] in the given packing from its
// core header's extension fields (EXT_AUDIO_ID, EXT_AUDIO, PCMR) and the
// first asset descriptor of an extension substream header after the core
// (or at bytes[0] in a frame without a core). What cannot be read is taken
// from the core, so a plain DTS frame gives its own figures.
StreamIdentity IdentifyFrame(std::span<const unsigned char> bytes, Packing packing);

// Reads the frame that begins at bytes[0] in the given packing. atEnd says
// the file ends where the bytes do; otherwise bytes too few to decide give
// Truncated. An extension block counts as part of the frame only when it
// starts at the first multiple of 4 bytes after the core and its sync word,
// sizes and header CRC are right (with ExtensionCheck::Deferred, the CRC is
// not checked and extensionUnchecked says so). Never reads outside bytes.
HeaderRead ReadFrameHeader(std::span<const unsigned char> bytes, Packing packing, bool atEnd,
                           ExtensionCheck check = ExtensionCheck::Now);

// Checks the header CRC of the extension block a deferred read found: true
// when it is right. bytes begin with the frame and hold the block's header
// (bytesNeeded of them, see ExtensionHeaderBytes).
bool CheckExtensionHeader(std::span<const unsigned char> bytes, const FrameHeader &header);

// File bytes that hold a header's extension block header whole.
std::size_t ExtensionHeaderBytes(const FrameHeader &header);

// The frame without its extension block: the core alone, as a frame of its own.
FrameHeader CoreOnly(const FrameHeader &header);

// Whether a frame with this header takes length bytes of a stream as
// measured: its own size, its core's alone (where the core was kept
// without its extension), or its size and then zeros up to length (a frame
// padded to its slot). bytes begin with the frame and hold length bytes.
bool FrameTakes(const FrameHeader &header, std::int64_t length, std::span<const unsigned char> bytes);

} // namespace quarnel
