#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

inline constexpr char kProgram[] = "quarnel-cli";

// A command line that asks for nothing the program can do. Its message
// names what is wrong; the program then exits with status 2.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Which audio track of a container a command reads, and what it writes.
struct TrackArgs
{
    int track = -1;        // among the audio tracks, as ffprobe's a:N; -1: the first DTS track
    std::string format;    // the target's: "dts" or "mka"; empty: by the target's name
    bool keepTime = false; // a Matroska target's times start where the source's frames do
};

struct InfoArgs
{
    TrackArgs choice;
    std::vector<std::string> files;
    bool json = false;
    bool full = false; // walk every frame, even of a stream that looks constant
};

struct VerifyArgs
{
    TrackArgs choice;
    std::vector<std::string> files;
    bool json = false;
};

struct CutArgs
{
    TrackArgs choice;
    std::string source;
    std::string target;
    std::string from; // as typed: the job says what a bad value means
    std::string to;
    std::string fps; // the video rate time codes count at; empty for none
    bool force = false;
    bool full = false; // measure every frame first, so that damage is left out
    bool coreOnly = false;
    // Move FROM and TO each to the quietest frame boundary within this many
    // seconds of it; 0: leave them.
    double snapSilence = 0.0;
};

struct JoinInput
{
    std::string path;
    std::int64_t repeats = 1;
};

struct JoinArgs
{
    TrackArgs choice;
    std::string target;
    std::vector<JoinInput> inputs;
    bool force = false;
    bool allowMixed = false; // join streams of different sample rates, channels or profiles
    bool coreOnly = false;
    bool full = false;
    bool seamless = false;      // frames repeated across a seam written once
    std::vector<double> gapsMs; // silence at the seams: one for all, or one each
};

struct CoreArgs
{
    TrackArgs choice;
    std::string source;
    std::string target;
    bool force = false;
    bool full = false;
};

struct ConvertArgs
{
    TrackArgs choice;
    std::string source;
    std::string target;
    std::string packing;  // be16, le16, be14, le14; empty with dtsCd
    std::int64_t pad = 0; // slot bytes; 0 for none
    bool wav = false;
    bool dtsCd = false;
    bool force = false;
    bool full = false;
};

struct SplitArgs
{
    TrackArgs choice;
    std::string source;
    std::string pattern;
    std::string at;       // T1,T2,... as typed
    std::string every;    // T
    std::string chapters; // FILE
    std::string fps;
    bool force = false;
    bool full = false;
};

struct DelayArgs
{
    std::string source;
    std::string target;
    double milliseconds = 0;
    std::string end; // the length as typed; empty for the stream's own
    bool force = false;
    bool full = false;
    bool coreOnly = false;
};

struct RepairArgs
{
    std::string source;
    std::string target;
    bool force = false;
};

struct TracksArgs
{
    std::vector<std::string> files;
    bool json = false;
};

struct ExtractArgs
{
    TrackArgs choice;
    std::string source;
    std::string target;
    bool force = false;
    bool keepDelay = false; // the track's delay kept in the target
};

// Text for standard output and nothing else to do: --help, --version.
struct PrintArgs
{
    std::string text;
};

using Request = std::variant<PrintArgs, InfoArgs, CutArgs, JoinArgs, VerifyArgs, CoreArgs, ConvertArgs, SplitArgs,
                             DelayArgs, RepairArgs, TracksArgs, ExtractArgs>;

// Whether the file's first bytes are a container's (ContainerSignature);
// a file that can't be read is left to the command to report.
bool IsContainerFile(const std::string &file);
// Whether a target's name (*.mka, *.mkv) or --format asks for a Matroska file.
bool WritesMatroska(const std::string &target, const TrackArgs &choice);

// Whether a request needs the container module: it lists or extracts tracks,
// names a track, reads a container or writes a Matroska file. A file is a
// container by its first bytes (ContainerSignature).
bool NeedsContainers(const Request &request);

// Reads the command line (the program's name first, as in main's argv).
// Throws UsageError.
Request ParseCommandLine(int argc, const char *const *argv);
