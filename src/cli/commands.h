#pragma once

#include "commandline.h"
#include "progressline.h"

#include "stream/frameindex.h"
#include "stream/messages.h"
#include "stream/streamsource.h"
#include "writing/repair.h"
#include "writing/seamless.h"
#include "writing/writejob.h"

#include <functional>
#include <memory>
#include <vector>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <variant>

// Shows a job's progress on a terminal only; a pipe or a log gets no \r lines.
class Progress
{
public:
    explicit Progress(const std::string &label)
    {
        if (::isatty(STDERR_FILENO))
            m_line.emplace(stderr, std::string(kProgram) + ": " + label);
    }

    quarnel::ProgressCallback callback()
    {
        return [this](std::int64_t done, std::int64_t total) {
            if (m_line)
                m_line->update(done, total);
        };
    }

private:
    std::optional<ProgressLine> m_line;
};

// The message of an error and what explains it, each on a line.
std::string ErrorText(const quarnel::IoError &error);

// Without --force a target is never replaced, not even by a file that
// appears while the job runs.
quarnel::Replace Replacing(bool force);
// Whether a target may be written; says why not on standard error.
bool TargetMayBeWritten(const std::filesystem::path &target, bool force);

// Runs a job that writes. A frame the measurement did not see as it is
// found while writing fails the job with nothing written, and says where
// (in a container, in which packet); the advice says how to have damage
// left out, where that applies.
int Write(const quarnel::WriteJob &job, const std::string &label, bool full);

// The jobs, one a command. Each returns the exit status (0, or 1 when it
// failed and said why on standard error) and lets quarnel::IoError through
// for main to report.
int RunInfo(const InfoArgs &args);
int RunCut(const CutArgs &args);
int RunJoin(const JoinArgs &args);
// Decodes every frame; 1 when the decoder rejects any, or the stream has
// damaged or partial frames. The decoder is loaded for this command only
// (moduleloader.cpp), so that the others start as fast as before.
int RunVerify(const VerifyArgs &args);

// A cut's ends moved to the quietest frame boundaries within seconds of
// from and to (frames, from < to), each with its level in dBFS; none, the
// reason printed, where the decoder can't be loaded or the file be read.
// Loaded as verify is.
struct SnappedEnds
{
    std::int32_t from = 0, to = 0;
    double fromDbfs = 0.0, toDbfs = 0.0;
};
std::optional<SnappedEnds> SnapToSilence(const std::filesystem::path &file, bool full, std::int32_t from,
                                         std::int32_t to, double seconds);

// A stream's index measured as the commands measure it (showing progress
// on a terminal), or why the file is no stream: a track of a container
// where the container module is loaded.
std::variant<std::shared_ptr<const quarnel::StreamSource>, std::string>
MeasureStream(const std::filesystem::path &file, bool full, const TrackArgs &choice = {});

// What the container module (containers.cpp) lends the commands; none of
// it is set in quarnel-cli itself, which hands every command that needs it
// to the module (NeedsContainers).
struct ContainerHooks
{
    using Source = std::shared_ptr<const quarnel::StreamSource>;
    // Whether the file is a container (by its first bytes).
    std::function<bool(const std::filesystem::path &file)> isContainer;
    // Opens its track as a stream, every frame measured; throws IoError.
    std::function<Source(const std::filesystem::path &file, const TrackArgs &choice,
                         const quarnel::MeasureOptions &options)>
        open;
    // The sink of a Matroska target whose first frame is frame from of source.
    std::function<quarnel::FrameSinkFactory(const Source &source, std::int32_t from, const TrackArgs &choice)> matroska;
    // Where a byte of a track's stream lies in its container, for messages.
    std::function<std::optional<quarnel::Message>(const quarnel::StreamSource &source, std::int64_t offset)> packet;
    // info of a container's track: its text, or its JSON object; throws IoError.
    std::function<std::string(const std::filesystem::path &file, const InfoArgs &args, nlohmann::ordered_json *json)>
        info;
    std::function<int(const TracksArgs &args)> tracks;
    std::function<int(const ExtractArgs &args)> extract;
    std::function<int(const VerifyArgs &args)> verify;
    // The gap at a seam of a seamless join that tracks' packet times tell.
    quarnel::SeamGapFinder seamGap;
};
void SetContainerHooks(ContainerHooks hooks);
const ContainerHooks &CurrentHooks();

int RunTracks(const TracksArgs &args);
int RunExtract(const ExtractArgs &args);

// Runs a command line as quarnel-cli does, printing its errors: where the
// request needs the container module and its hooks are not set, by handing
// the command line to the module.
int RunProgram(int argc, const char *const *argv);
// Loads the container module and runs the command line there (moduleloader.cpp).
int RunInContainerModule(int argc, const char *const *argv);

// A file's entry in what info, tracks and verify print: its error (an
// object of the JSON array, or a line on standard error); then what ends
// entry i of count.
void PrintFileError(const std::filesystem::path &file, const std::string &error, bool json);
void EndFileEntry(std::size_t i, std::size_t count, bool json);

// The problems of a stream as info prints them, one a line after
// "problems:", each where a track's container holds it.
void PrintProblems(const quarnel::StreamSource &source);
int RunCore(const CoreArgs &args);
int RunDelay(const DelayArgs &args);
// Repairs a stream with the decoder, through the verify module.
int RunRepair(const RepairArgs &args);

// The frames of a stream the decoder rejects.
using RejectionFinder = std::function<std::vector<quarnel::RejectedFrame>(const quarnel::StreamSource &)>;
// The repair itself, given the decoder's rejections: run by the verify
// module, which has the decoder.
int RepairStream(const RepairArgs &args, const RejectionFinder &rejections);
int RunConvert(const ConvertArgs &args);
int RunSplit(const SplitArgs &args);

// "quarnel-cli: PATH: MESSAGE" on standard error; without a path,
// "quarnel-cli: MESSAGE".
void PrintError(const std::filesystem::path &file, std::string_view message);
// Prints the std::exception being handled as PrintError does, an IoError
// with its file; returns 1, a failed command's status.
int PrintCurrentError();

// A stream's problems as the list of {"offset": N, "problem": TEXT} of the
// JSON output.
nlohmann::ordered_json ProblemsJson(const quarnel::FrameIndex &index);

// One stream's measurements as info --json gives them, keys in order; null
// where the stream's headers were not read.
nlohmann::ordered_json InfoJson(const std::filesystem::path &file, const quarnel::FrameIndex &index);
