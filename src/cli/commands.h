#pragma once

#include "commandline.h"

#include "stream/frameindex.h"
#include "stream/streamsource.h"
#include "writing/repair.h"

#include <functional>
#include <memory>
#include <vector>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The jobs, one a command. Each returns the exit status (0, or 1 when it
// failed and said why on standard error) and lets quarnel::IoError through
// for main to report.
int RunInfo(const InfoArgs &args);
int RunCut(const CutArgs &args);
int RunJoin(const JoinArgs &args);
// Decodes every frame; 1 when the decoder rejects any, or the stream has
// damaged or partial frames. The decoder is loaded for this command only
// (verifyloader.cpp), so that the others start as fast as before.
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
// on a terminal), or why the file is no stream.
std::variant<std::shared_ptr<const quarnel::StreamSource>, std::string> MeasureStream(const std::filesystem::path &file,
                                                                                      bool full);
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

// A stream's problems as info lists them, one a line after "problems:";
// and as the list of {"offset": N, "problem": TEXT} of the JSON output.
void PrintProblems(const quarnel::FrameIndex &index);
nlohmann::ordered_json ProblemsJson(const quarnel::FrameIndex &index);

// One stream's measurements as info --json gives them, keys in order; null
// where the stream's headers were not read.
nlohmann::ordered_json InfoJson(const std::filesystem::path &file, const quarnel::FrameIndex &index);
