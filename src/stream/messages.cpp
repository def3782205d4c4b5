// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream/messages.h"

#include "stream/frameheader.h"

#include <array>
#include <cassert>

namespace quarnel {

namespace {

using enum MessageId;

// The one catalogue. The window's translations are made from these texts;
// none of them ends in a full stop, which the window adds where a message
// stands alone.
constexpr std::array kCatalogue{
    MessageText{FileNotFound, QUARNEL_MESSAGE("Message", "File not found")},
    MessageText{InvalidFilename, QUARNEL_MESSAGE("Message", "Invalid filename")},
    MessageText{TooManyOpenFiles, QUARNEL_MESSAGE("Message", "Too many open files")},
    MessageText{FileAccessDenied, QUARNEL_MESSAGE("Message", "File access denied")},
    MessageText{DiskFull, QUARNEL_MESSAGE("Message", "Disk full")},
    MessageText{FileTooLarge, QUARNEL_MESSAGE("Message", "File too large")},
    MessageText{FileExists, QUARNEL_MESSAGE("Message", "File exists")},
    MessageText{BrokenPipe, QUARNEL_MESSAGE("Message", "Broken pipe")},
    MessageText{IsAFolder, QUARNEL_MESSAGE("Message", "Is a folder")},
    MessageText{SystemError, QUARNEL_MESSAGE("Message", "I/O error %1")},

    MessageText{ReadBeyondEnd, QUARNEL_MESSAGE("Message", "Read beyond end of file")},
    MessageText{EmptyFileName, QUARNEL_MESSAGE("Message", "No such file (the file name given is empty)")},
    MessageText{EmptyFile, QUARNEL_MESSAGE("Message", "Not a DTS stream: the file is empty")},
    MessageText{
        NotAStreamFirstByte,
        QUARNEL_MESSAGE("Message",
                        "Not a DTS stream: no frame header in its first 64 KiB, and its first byte is not 0x7F")},
    MessageText{NotAStreamNoFrameSize,
                QUARNEL_MESSAGE("Message", "Not a DTS stream: there is no second sync word, so no frame size")},
    MessageText{FolderNotStream, QUARNEL_MESSAGE("Message", "Is a folder, not a stream")},
    MessageText{PipeNotMeasured, QUARNEL_MESSAGE("Message", "A pipe can't be measured: save it to a file first")},
    MessageText{DeviceNotMeasured, QUARNEL_MESSAGE("Message", "A device can't be measured: save it to a file first")},
    MessageText{TooManyFrames, QUARNEL_MESSAGE("Message", "Too many frames: %1 (at most %2 are supported)")},

    MessageText{NoFrameAt,
                QUARNEL_MESSAGE("Message",
                                "No frame starts at byte %1 (frame %2): the file has changed since it was measured, "
                                "or is damaged there")},
    MessageText{PackingChangeAt,
                QUARNEL_MESSAGE("Message",
                                "The packing changes at byte %1 (frame %2), from %3 to %4: frames of two "
                                "packings can't be written together")},
    MessageText{FrameSizeDiffers,
                QUARNEL_MESSAGE("Message",
                                "The frame at byte %1 (frame %2) is %3 bytes long, not %4 as measured: the "
                                "file has changed since it was measured, or is damaged there")},
    MessageText{
        SourceChanged,
        QUARNEL_MESSAGE("Message",
                        "The file has changed since it was measured: nothing was written, and it is measured again")},
    MessageText{SourceReplaced, QUARNEL_MESSAGE("Message", "The file changed while it was read: nothing was written")},

    MessageText{InvalidFrameRange, QUARNEL_MESSAGE("Message", "Invalid frame range")},
    MessageText{JoinTooLarge, QUARNEL_MESSAGE("Message", "The joined file would be too large")},
    MessageText{UnmeasuredFrames,
                QUARNEL_MESSAGE("Message", "No frame header was found, so the frames and their cores are unknown")},
    MessageText{UnmeasuredWav,
                QUARNEL_MESSAGE("Message", "No frame header was found, so its frames can't go into a WAV file")},
    MessageText{WavTooLarge, QUARNEL_MESSAGE("Message", "The frames are too large for a WAV file (4 GiB at most)")},
    MessageText{DtsCdRate, QUARNEL_MESSAGE("Message", "A DTS CD holds 44100 Hz streams only; this one is %1 Hz")},
    MessageText{
        DtsCdRateUnknown,
        QUARNEL_MESSAGE("Message",
                        "No frame header was found, so the stream's sample rate is unknown: a DTS CD needs a 44100 Hz "
                        "stream")},
    MessageText{DtsCdRateChange,
                QUARNEL_MESSAGE("Message", "A DTS CD holds 44100 Hz streams only; the frame at byte %2 is %1 Hz")},
    MessageText{FrameOverSlot,
                QUARNEL_MESSAGE("Message",
                                "The frame at byte %1 takes %2 bytes in %3 packing, more than its slot of %4 bytes")},
    MessageText{FrameOverDtsCdSlot,
                QUARNEL_MESSAGE("Message",
                                "The frame at byte %1 takes %2 bytes in %3 packing, more than its slot of "
                                "%4 bytes: the bit rate is too high for a DTS CD")},
    MessageText{OddFrameSize,
                QUARNEL_MESSAGE("Message",
                                "The frame at byte %1 is %2 bytes long, an odd number, which 16-bit little-endian "
                                "packing cannot hold")},
    MessageText{
        OddSlot,
        QUARNEL_MESSAGE("Message", "A slot of %1 bytes is not a whole number of 16-bit words, which %2 packing needs")},
    MessageText{SlotTooLarge,
                QUARNEL_MESSAGE("Message", "A slot of %1 bytes is larger than a frame may take (%2 bytes at most)")},
    MessageText{PartIsSource, QUARNEL_MESSAGE("Message", "A part may not replace the stream being split")},
    MessageText{PartsNameOneFile, QUARNEL_MESSAGE("Message", "Two parts name one file, %1")},
    MessageText{NoSuchFolder, QUARNEL_MESSAGE("Message", "No such folder: %1")},
    MessageText{InvalidRepeatCount, QUARNEL_MESSAGE("Message", "'%1' is not a valid repeat count")},

    MessageText{NoCoreToSilence,
                QUARNEL_MESSAGE("Message", "The stream's frames have no DTS core, so no silent frame can be made")},
    MessageText{SilenceChannels,
                QUARNEL_MESSAGE("Message",
                                "The stream's channel arrangement (%1) is user-defined, "
                                "so no silent frame can be made for it")},
    MessageText{SilenceExtension,
                QUARNEL_MESSAGE("Message",
                                "The stream's frames carry an extension (type %1) that a "
                                "silent frame cannot match")},
    MessageText{SilenceTooLarge,
                QUARNEL_MESSAGE("Message",
                                "The stream's frames are %1 bytes long; a silent frame for "
                                "them needs %2 bytes")},
    MessageText{SilenceOddSize,
                QUARNEL_MESSAGE("Message",
                                "The stream's cores are %1 bytes long, an odd number: a "
                                "silent frame of its core alone cannot stand in 16-bit "
                                "little-endian packing")},
    MessageText{DelayLeavesNothing,
                QUARNEL_MESSAGE("Message", "A delay of %1 ms leaves out every frame: there are %2")},
    MessageText{LengthHoldsNoFrame, QUARNEL_MESSAGE("Message", "A length of %1 s holds no whole frame")},
    MessageText{GapCount,
                QUARNEL_MESSAGE("Message", "%1 gaps are given for %2 seams: give one for each seam, or one for all")},
    MessageText{DelaySilence,
                QUARNEL_MESSAGE("Message",
                                "%1 silent frames written before the stream: a delay of %2 ms (%3 ms asked, %4 ms "
                                "remaining)"),
                QUARNEL_MESSAGE("Message",
                                "%1 silent frame written before the stream: a delay of %2 ms (%3 ms asked, %4 ms "
                                "remaining)")},
    MessageText{
        DelayLeftOut,
        QUARNEL_MESSAGE("Message", "%1 frames left out at the start: a delay of %2 ms (%3 ms asked, %4 ms remaining)"),
        QUARNEL_MESSAGE("Message", "%1 frame left out at the start: a delay of %2 ms (%3 ms asked, %4 ms remaining)")},
    MessageText{LengthPadded,
                QUARNEL_MESSAGE("Message",
                                "%1 silent frames written at the end: %2 s long (%3 s asked, %4 ms "
                                "remaining)"),
                QUARNEL_MESSAGE("Message",
                                "%1 silent frame written at the end: %2 s long (%3 s asked, %4 ms "
                                "remaining)")},
    MessageText{LengthTrimmed,
                QUARNEL_MESSAGE("Message", "%1 frames left out at the end: %2 s long (%3 s asked, %4 ms remaining)"),
                QUARNEL_MESSAGE("Message", "%1 frame left out at the end: %2 s long (%3 s asked, %4 ms remaining)")},
    MessageText{RepairDamage, QUARNEL_MESSAGE("Message", "%2: %1 silent frames for %3 damaged bytes at byte %4"),
                QUARNEL_MESSAGE("Message", "%2: %1 silent frame for %3 damaged bytes at byte %4")},
    MessageText{RepairRejected,
                QUARNEL_MESSAGE("Message", "%2: %1 silent frames for frames %3 to %4, which the decoder rejects: %5"),
                QUARNEL_MESSAGE("Message", "%2: %1 silent frame for frame %3, which the decoder rejects: %5")},
    MessageText{RepairSummary,
                QUARNEL_MESSAGE("Message", "%1 stretches replaced by %2 silent frames: %3 frames, playing %4 s"),
                QUARNEL_MESSAGE("Message", "%1 stretch replaced by %2 silent frames: %3 frames, playing %4 s")},
    MessageText{RepairNothing,
                QUARNEL_MESSAGE("Message", "Nothing to replace: no damaged bytes, and the decoder rejects no frame")},
    MessageText{SeamRepeated, QUARNEL_MESSAGE("Message", "Seam %2 (%3, %4): %1 repeated frames written once"),
                QUARNEL_MESSAGE("Message", "Seam %2 (%3, %4): %1 repeated frame written once")},
    MessageText{SeamGap, QUARNEL_MESSAGE("Message", "Seam %2: %1 silent frames for a gap of %3 ms (%4 ms remaining)"),
                QUARNEL_MESSAGE("Message", "Seam %2: %1 silent frame for a gap of %3 ms (%4 ms remaining)")},
    MessageText{VideoFrameCut,
                QUARNEL_MESSAGE("Message", "%2 at %3 fps: frame %1, which starts at %4 s (%5 ms from the picture)")},
    MessageText{
        SilenceCoreOnly,
        QUARNEL_MESSAGE("Message",
                        "The %1 silent frames carry the core of the DTS-HD stream only: they play at core quality"),
        QUARNEL_MESSAGE("Message",
                        "The silent frame carries the core of the DTS-HD stream only: it plays at core quality")},
    MessageText{NotAContainer, QUARNEL_MESSAGE("Message", "Neither a DTS stream nor a container that holds one")},
    MessageText{NoDtsTrack, QUARNEL_MESSAGE("Message", "The container holds no DTS track")},
    MessageText{NoSuchTrack, QUARNEL_MESSAGE("Message", "The container has no audio track %1 (it has %2)")},
    MessageText{NotDtsTrack, QUARNEL_MESSAGE("Message", "Audio track %1 is not DTS")},
    MessageText{ContainerDamaged, QUARNEL_MESSAGE("Message", "The container is damaged or cut short at byte %1")},
    MessageText{DamagedPacket,
                QUARNEL_MESSAGE("Message", "The DTS packet %1 at %2 s (byte %3) has no valid DTS frame header")},
    MessageText{PacketSizeDiffers,
                QUARNEL_MESSAGE("Message",
                                "The DTS packet %1 at %2 s (byte %3) holds %4 bytes, "
                                "but its frame header gives %5")},
    MessageText{AudioTracks, QUARNEL_MESSAGE("Message", "Its audio tracks: %1")},
    MessageText{AudioTrack, QUARNEL_MESSAGE("Message", "Its audio track: %1")},
    MessageText{NoAudioTrack, QUARNEL_MESSAGE("Message", "It has no audio track")},
    MessageText{PacketPlace, QUARNEL_MESSAGE("Message", "in packet %1 at %2 s (byte %3 of the container)")},
    MessageText{DelayAfterVideo, QUARNEL_MESSAGE("Message", "starts %1 ms after the video")},
    MessageText{DelayBeforeVideo, QUARNEL_MESSAGE("Message", "starts %1 ms before the video")},
    MessageText{DelayAfterStart, QUARNEL_MESSAGE("Message", "starts %1 ms after the file's first packet")},
    MessageText{MatroskaFrames,
                QUARNEL_MESSAGE("Message",
                                "A Matroska file holds the frames in 16-bit big-endian packing: they can't be "
                                "repacked, padded or put in a WAV file there")},
    MessageText{ChapterTime, QUARNEL_MESSAGE("Message", "Line %1: '%2' is not a chapter time")},
    MessageText{ChapterOutOfOrder, QUARNEL_MESSAGE("Message", "Line %1: '%2' comes before the chapter above it")},
    MessageText{
        NoChapters,
        QUARNEL_MESSAGE("Message", "No chapters found: not an OGM chapter file, Matroska XML chapters or a CUE sheet")},
    MessageText{ChaptersTooLarge, QUARNEL_MESSAGE("Message", "Too large for a chapter file (more than %1 MiB)")},

    MessageText{DetailTargetIsFolder, QUARNEL_MESSAGE("Message", "Is a folder: name a file to write.")},
    MessageText{DetailFolderNotWritable,
                QUARNEL_MESSAGE(
                    "Message", "The new file is written in the folder %1 first, and that folder can't be written to.")},
    MessageText{DetailSyncWordLast,
                QUARNEL_MESSAGE("Message", "Its second sync word is its last four bytes: no frame follows it.")},
    MessageText{DetailNothingWritten, QUARNEL_MESSAGE("Message", "Nothing was written.")},
    MessageText{
        DetailFullReadsEveryFrame,
        QUARNEL_MESSAGE(
            "Message", "Nothing was written. With --full every frame is read first, and damaged frames are left out.")},
    MessageText{DetailRemeasured,
                QUARNEL_MESSAGE("Message",
                                "Nothing was written. Every frame has been read again, and the next save leaves "
                                "the damaged ones out.")},

    MessageText{ProblemBytesBefore, QUARNEL_MESSAGE("Message", "%1 bytes before the first frame"),
                QUARNEL_MESSAGE("Message", "%1 byte before the first frame")},
    MessageText{ProblemDamagedFrame, QUARNEL_MESSAGE("Message", "damaged frame at byte %1")},
    MessageText{ProblemPartialFrame, QUARNEL_MESSAGE("Message", "partial frame at byte %1")},
    MessageText{ProblemRateChange, QUARNEL_MESSAGE("Message", "sample rate changes from %1 Hz to %2 Hz at byte %3")},
    MessageText{ProblemChannelChange, QUARNEL_MESSAGE("Message", "channels change from %1 to %2 at byte %3")},
    MessageText{ProblemPackingChange, QUARNEL_MESSAGE("Message", "packing changes from %1 to %2 at byte %3")},

    MessageText{DifferPackings, QUARNEL_MESSAGE("Message", "packings differ (%1 and %2)")},
    MessageText{DifferSampleRates, QUARNEL_MESSAGE("Message", "sample rates differ (%1 Hz and %2 Hz)")},
    MessageText{DifferChannels, QUARNEL_MESSAGE("Message", "channels differ (%1 and %2)")},
    MessageText{DifferProfiles, QUARNEL_MESSAGE("Message", "profiles differ (%1 and %2)")},

    MessageText{Frames, QUARNEL_MESSAGE("Message", "%1 frames"), QUARNEL_MESSAGE("Message", "%1 frame")},
    MessageText{BitDepth, QUARNEL_MESSAGE("Message", "%1-bit")},
    MessageText{CoreOf, QUARNEL_MESSAGE("Message", "core %1")},
    MessageText{SampleRate, QUARNEL_MESSAGE("Message", "%1 Hz")},
    MessageText{NoteSizesVary, QUARNEL_MESSAGE("Message", "frame sizes vary")},
    MessageText{NotePadded, QUARNEL_MESSAGE("Message", "frames padded to %1 bytes")},
    MessageText{NoteInWav, QUARNEL_MESSAGE("Message", "in a WAV file")},
    MessageText{NoteMoreProblems, QUARNEL_MESSAGE("Message", "%1 more problems"),
                QUARNEL_MESSAGE("Message", "%1 more problem")},

    MessageText{PackingBe16, QUARNEL_MESSAGE("Message", "16-bit big-endian")},
    MessageText{PackingLe16, QUARNEL_MESSAGE("Message", "16-bit little-endian")},
    MessageText{PackingBe14, QUARNEL_MESSAGE("Message", "14-bit big-endian")},
    MessageText{PackingLe14, QUARNEL_MESSAGE("Message", "14-bit little-endian")},
    MessageText{UserDefinedChannels, QUARNEL_MESSAGE("Message", "user-defined")},
    MessageText{ListSeparator, QUARNEL_MESSAGE("Message", ", ")},

    MessageText{Other, "%1"},
};

constexpr bool InIdOrder()
{
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
        if (static_cast<std::size_t>(kCatalogue[i].id) != i)
            return false;
    }
    return kCatalogue.back().id == Other;
}
static_assert(InIdOrder(), "the catalogue holds every id once, in the order of the ids");

} // namespace

std::span<const MessageText> MessageCatalogue()
{
    return kCatalogue;
}

const char *MessageTemplate(const Message &message)
{
    const MessageText &entry = kCatalogue[static_cast<std::size_t>(message.id)];
    if (entry.one && !message.args.empty()) {
        if (const auto *number = std::get_if<std::int64_t>(&message.args.front()); number && *number == 1)
            return entry.one;
    }
    return entry.text;
}

std::string FillMessage(const char *text, std::size_t count, const std::function<std::string(std::size_t)> &arg)
{
    std::string filled;
    for (const char *c = text; *c; ++c) {
        if (*c == '%' && c[1] == '%') {
            filled += '%';
            ++c;
        } else if (*c == '%' && c[1] >= '1' && c[1] <= '9' && static_cast<std::size_t>(c[1] - '1') < count) {
            filled += arg(static_cast<std::size_t>(c[1] - '1'));
            ++c;
        } else {
            filled += *c;
        }
    }
    return filled;
}

std::string EnglishText(const Message &message)
{
    return FillMessage(MessageTemplate(message), message.args.size(), [&](std::size_t i) -> std::string {
        const MessageArg &arg = message.args[i];
        if (const auto *number = std::get_if<std::int64_t>(&arg))
            return std::to_string(*number);
        if (const auto *word = std::get_if<MessageId>(&arg))
            return EnglishText(Message{*word, {}});
        return std::get<std::string>(arg);
    });
}

MessageId PackingWord(Packing packing)
{
    switch (packing) {
    case Packing::Be16:
        return PackingBe16;
    case Packing::Le16:
        return PackingLe16;
    case Packing::Be14:
        return PackingBe14;
    case Packing::Le14:
        return PackingLe14;
    }
    assert(false);
    return PackingBe16;
}

} // namespace quarnel
