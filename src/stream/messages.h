// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

// Marks a text of the catalogue for the window's translation tools, which
// read it as QT_TRANSLATE_NOOP; here it is the text itself.
#define QUARNEL_MESSAGE(context, text) text

namespace quarnel {

enum class Packing : std::uint8_t;

// Everything the core says to its user: errors, the problems of a stream,
// the words and notes they are made of. Each has one English text in the
// catalogue, with its arguments as %1, %2, ...; the command line prints
// that text, the window its translation.
enum class MessageId : std::uint16_t {
    // Errors of the operating system, by errno.
    FileNotFound,
    InvalidFilename,
    TooManyOpenFiles,
    FileAccessDenied,
    DiskFull,
    FileTooLarge,
    FileExists,
    BrokenPipe,
    IsAFolder,
    SystemError, // %1: the number

    // Files that hold no stream.
    ReadBeyondEnd,
    EmptyFileName,
    EmptyFile,
    NotAStreamFirstByte,
    NotAStreamNoFrameSize,
    FolderNotStream,
    PipeNotMeasured,
    DeviceNotMeasured,
    TooManyFrames, // %1 frames, %2 the most

    // Frames not where or what they were measured to be: %1 the byte, %2 the frame.
    NoFrameAt,
    PackingChangeAt,  // %3, %4: the packings
    FrameSizeDiffers, // %3 the size found, %4 the size measured
    SourceChanged,
    SourceReplaced,

    // Jobs that can't be done as asked.
    InvalidFrameRange,
    JoinTooLarge,
    UnmeasuredFrames,
    UnmeasuredWav,
    WavTooLarge,
    DtsCdRate, // %1 the rate
    DtsCdRateUnknown,
    DtsCdRateChange, // %1 the rate, %2 the byte
    FrameOverSlot,   // %1 the byte, %2 bytes, %3 the packing, %4 the slot
    FrameOverDtsCdSlot,
    OddFrameSize, // %1 the byte, %2 bytes
    OddSlot,      // %1 the slot, %2 the packing
    SlotTooLarge, // %1 the slot, %2 the most
    PartIsSource,
    PartsNameOneFile,   // %1 the first part's name
    NoSuchFolder,       // %1 the folder
    InvalidRepeatCount, // %1 the text

    // Silent frames that can't be made for a stream.
    NoCoreToSilence,
    SilenceChannels,  // %1 the channel arrangement's code
    SilenceExtension, // %1 the extension's type
    SilenceTooLarge,  // %1 the frames' bytes, %2 the bytes a silent frame needs
    SilenceOddSize,   // %1 the cores' bytes

    // Delays, lengths, repairs and seams: what they did, and what they can't do.
    DelayLeavesNothing, // %1 the delay in ms, %2 the frames there are
    LengthHoldsNoFrame, // %1 the length in seconds
    GapCount,           // %1 the gaps given, %2 the seams
    DelaySilence,       // %1 silent frames; the delay applied, asked and remaining, in ms
    DelayLeftOut,       // %1 frames; likewise
    LengthPadded,       // %1 silent frames; the length, the length asked (s), and ms remaining
    LengthTrimmed,      // %1 frames; likewise
    RepairDamage,       // %1 silent frames, %2 the time, %3 bytes, %4 the byte
    RepairRejected,     // %1 silent frames, %2 the time, %3 the first frame, %4 the last, %5 the decoder's reason
    RepairSummary,      // %1 stretches, %2 silent frames, %3 frames, %4 seconds
    RepairNothing,
    SeamRepeated,    // %1 frames, %2 the seam, %3 and %4 the files
    SeamGap,         // %1 silent frames, %2 the seam, %3 the gap and %4 what remains, in ms
    VideoFrameCut,   // %1 the frame, %2 the time code, %3 the rate, %4 its start (s), %5 ms from the picture
    SilenceCoreOnly, // %1 silent frames

    // Containers and their tracks.
    NotAContainer,
    NoDtsTrack,
    NoSuchTrack,       // %1 the track asked for, %2 how many there are
    NotDtsTrack,       // %1 the track asked for
    ContainerDamaged,  // %1 the byte
    DamagedPacket,     // %1 the packet, %2 its time, %3 its byte: no valid frame header
    PacketSizeDiffers, // likewise, %4 its bytes, %5 those its frame header gives
    AudioTracks,       // %1 the tracks
    AudioTrack,        // %1 the track
    NoAudioTrack,
    PacketPlace,       // %1 the packet, %2 its time, %3 its byte in the container
    DelayAfterVideo,   // %1 milliseconds
    DelayBeforeVideo,  // %1 milliseconds
    DelayAfterStart,   // %1 milliseconds: after the container's first packet
    MatroskaFrames,

    // Chapter files.
    ChapterTime,       // %1 the line, %2 the text
    ChapterOutOfOrder, // %1 the line, %2 the text
    NoChapters,
    ChaptersTooLarge, // %1 MiB

    // What explains an error, beneath it.
    DetailTargetIsFolder,
    DetailFolderNotWritable, // %1 the folder
    DetailSyncWordLast,
    DetailNothingWritten,
    DetailFullReadsEveryFrame,
    DetailRemeasured,

    // Problems of a stream, at a byte (%1 where not said otherwise).
    ProblemBytesBefore, // %1 bytes
    ProblemDamagedFrame,
    ProblemPartialFrame,
    ProblemRateChange,    // %1 to %2 Hz at byte %3
    ProblemChannelChange, // %1 to %2 at byte %3
    ProblemPackingChange, // %1 to %2 at byte %3

    // Differences between streams to be joined.
    DifferPackings,
    DifferSampleRates,
    DifferChannels,
    DifferProfiles,

    // The summary's words and notes.
    Frames,     // %1 frames
    BitDepth,   // %1-bit
    CoreOf,     // core %1
    SampleRate, // %1 Hz
    NoteSizesVary,
    NotePadded, // %1 bytes
    NoteInWav,
    NoteMoreProblems, // %1 more

    // Words.
    PackingBe16,
    PackingLe16,
    PackingBe14,
    PackingLe14,
    UserDefinedChannels,
    ListSeparator,

    Other, // %1: a text of its own
};

// An argument: a number, a text shown as it is (a file name, "5.1"), or a
// word of the catalogue.
using MessageArg = std::variant<std::int64_t, std::string, MessageId>;

struct Message
{
    MessageId id = MessageId::Other;
    std::vector<MessageArg> args;

    bool operator==(const Message &) const = default;
};

// A text of the catalogue. Where one is given, it is the text for a first
// number argument of 1 and many the text for any other.
struct MessageText
{
    MessageId id;
    const char *text; // many, or the only one
    const char *one = nullptr;
};

// The catalogue's context for the window's translations.
inline constexpr char kMessageContext[] = "Message";

// Every text of the catalogue, one an id, in the order of the ids.
std::span<const MessageText> MessageCatalogue();

// The catalogue's text for a message: the singular where it has one and its
// first number is 1.
const char *MessageTemplate(const Message &message);

// A template with its %1... replaced by what arg gives for each argument;
// "%%" stands for a percent sign.
std::string FillMessage(const char *text, std::size_t count, const std::function<std::string(std::size_t)> &arg);

// The message in English, as the command line prints it.
std::string EnglishText(const Message &message);

// The word for a packing.
MessageId PackingWord(Packing packing);

} // namespace quarnel
