// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream/messages.h"

#include "stream/frameheader.h"

#include <array>
#include <cassert>

namespace quarnel {

namespace {

#define M(text) QUARNEL_MESSAGE("Message", text)

using enum MessageId;

// The one catalogue. The window's translations are made from these texts;
// none of them ends in a full stop, which the window adds where a message
// stands alone.
constexpr std::array kCatalogue{
    MessageText{FileNotFound, M("File not found")},
    MessageText{InvalidFilename, M("Invalid filename")},
    MessageText{TooManyOpenFiles, M("Too many open files")},
    MessageText{FileAccessDenied, M("File access denied")},
    MessageText{DiskFull, M("Disk full")},
    MessageText{FileTooLarge, M("File too large")},
    MessageText{FileExists, M("File exists")},
    MessageText{BrokenPipe, M("Broken pipe")},
    MessageText{IsAFolder, M("Is a folder")},
    MessageText{SystemError, M("I/O error %1")},

    MessageText{ReadBeyondEnd, M("Read beyond end of file")},
    MessageText{EmptyFileName, M("No such file (the file name given is empty)")},
    MessageText{EmptyFile, M("Not a DTS stream: the file is empty")},
    MessageText{NotAStreamFirstByte,
                M("Not a DTS stream: no frame header in its first 64 KiB, and its first byte is not 0x7F")},
    MessageText{NotAStreamNoFrameSize, M("Not a DTS stream: there is no second sync word, so no frame size")},
    MessageText{FolderNotStream, M("Is a folder, not a stream")},
    MessageText{PipeNotMeasured, M("A pipe can't be measured: save it to a file first")},
    MessageText{TooManyFrames, M("Too many frames: %1 (at most %2 are supported)")},

    MessageText{NoFrameAt, M("No frame starts at byte %1 (frame %2): the file has changed since it was measured, "
                             "or is damaged there")},
    MessageText{PackingChangeAt, M("The packing changes at byte %1 (frame %2), from %3 to %4: frames of two "
                                   "packings can't be written together")},
    MessageText{FrameSizeDiffers, M("The frame at byte %1 (frame %2) is %3 bytes long, not %4 as measured: the "
                                    "file has changed since it was measured")},
    MessageText{SourceChanged, M("The source file has changed since it was measured. Choose it again")},
    MessageText{SourceReplaced, M("The file changed while it was read: nothing was written")},

    MessageText{InvalidFrameRange, M("Invalid frame range")},
    MessageText{JoinTooLarge, M("The joined file would be too large")},
    MessageText{UnmeasuredFrames, M("No frame header was found, so the frames and their cores are unknown")},
    MessageText{UnmeasuredWav, M("No frame header was found, so its frames can't go into a WAV file")},
    MessageText{WavTooLarge, M("The frames are too large for a WAV file (4 GiB at most)")},
    MessageText{DtsCdRate, M("A DTS CD holds 44100 Hz streams only; this one is %1 Hz")},
    MessageText{DtsCdRateUnknown,
                M("No frame header was found, so the stream's sample rate is unknown: a DTS CD needs a 44100 Hz "
                  "stream")},
    MessageText{DtsCdRateChange, M("A DTS CD holds 44100 Hz streams only; the frame at byte %2 is %1 Hz")},
    MessageText{FrameOverSlot,
                M("The frame at byte %1 takes %2 bytes in %3 packing, more than its slot of %4 bytes")},
    MessageText{FrameOverDtsCdSlot, M("The frame at byte %1 takes %2 bytes in %3 packing, more than its slot of "
                                      "%4 bytes: the bit rate is too high for a DTS CD")},
    MessageText{OddFrameSize, M("The frame at byte %1 is %2 bytes long, an odd number, which 16-bit little-endian "
                                "packing cannot hold")},
    MessageText{OddSlot, M("A slot of %1 bytes is not a whole number of 16-bit words, which %2 packing needs")},
    MessageText{SlotTooSmall, M("A slot of %1 bytes is smaller than the largest frame, %2 bytes")},
    MessageText{SlotTooLarge, M("A slot of %1 bytes is larger than a frame may take (%2 bytes at most)")},
    MessageText{PartIsSource, M("A part may not replace the stream being split")},
    MessageText{PartsNameOneFile, M("Two parts name one file, %1")},
    MessageText{NoSuchFolder, M("No such folder: %1")},
    MessageText{InvalidRepeatCount, M("'%1' is not a valid repeat count")},

    MessageText{ChapterTime, M("Line %1: '%2' is not a chapter time")},
    MessageText{NoChapters, M("No chapters found: not an OGM chapter file, Matroska XML chapters or a CUE sheet")},
    MessageText{ChaptersTooLarge, M("Too large for a chapter file")},

    MessageText{DetailTargetIsFolder, M("Is a folder: name a file to write.")},
    MessageText{DetailFolderNotWritable,
                M("The new file is written in the folder %1 first, and that folder can't be written to.")},
    MessageText{DetailSyncWordLast, M("Its second sync word is its last four bytes: no frame follows it.")},
    MessageText{DetailNothingWritten, M("Nothing was written.")},
    MessageText{DetailFullReadsEveryFrame,
                M("Nothing was written. With --full every frame is read first, and damaged frames are left out.")},
    MessageText{DetailRemeasured, M("Nothing was written. Every frame has been read again, and the next save leaves "
                                    "the damaged ones out.")},

    MessageText{ProblemBytesBefore, M("%1 bytes before the first frame"), M("%1 byte before the first frame")},
    MessageText{ProblemDamagedFrame, M("damaged frame at byte %1")},
    MessageText{ProblemPartialFrame, M("partial frame at byte %1")},
    MessageText{ProblemRateChange, M("sample rate changes from %1 Hz to %2 Hz at byte %3")},
    MessageText{ProblemChannelChange, M("channels change from %1 to %2 at byte %3")},
    MessageText{ProblemPackingChange, M("packing changes from %1 to %2 at byte %3")},

    MessageText{DifferPackings, M("packings differ (%1 and %2)")},
    MessageText{DifferSampleRates, M("sample rates differ (%1 Hz and %2 Hz)")},
    MessageText{DifferChannels, M("channels differ (%1 and %2)")},
    MessageText{DifferProfiles, M("profiles differ (%1 and %2)")},

    MessageText{Frames, M("%1 frames"), M("%1 frame")},
    MessageText{BitDepth, M("%1-bit")},
    MessageText{CoreOf, M("core %1")},
    MessageText{SampleRate, M("%1 Hz")},
    MessageText{NoteSizesVary, M("frame sizes vary")},
    MessageText{NotePadded, M("frames padded to %1 bytes")},
    MessageText{NoteInWav, M("in a WAV file")},
    MessageText{NoteMoreProblems, M("%1 more problems"), M("%1 more problem")},

    MessageText{PackingBe16, M("16-bit big-endian")},
    MessageText{PackingLe16, M("16-bit little-endian")},
    MessageText{PackingBe14, M("14-bit big-endian")},
    MessageText{PackingLe14, M("14-bit little-endian")},
    MessageText{UserDefinedChannels, M("user-defined")},
    MessageText{ListSeparator, M(", ")},

    MessageText{Other, "%1"},
};

#undef M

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
