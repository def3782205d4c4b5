// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/tempdir.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// FFmpeg's tools, where the machine has them: tests compare with them and
// skip when they are missing.
inline bool HaveFfmpeg()
{
    static const bool have =
        std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0;
    return have;
}

// Runs a shell command; its standard output, or "" when it failed.
inline std::string RunShell(const std::string &command)
{
    std::string out;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    return ::pclose(pipe) == 0 ? out : std::string();
}

// ffprobe's key=value lines for the entries asked of a file's stream (its
// first audio stream unless told) and its container, e.g.
// "stream=profile,channels:format=format_name".
inline std::map<std::string, std::string> Probe(const std::string &file, const std::string &entries,
                                                const std::string &stream = "a:0")
{
    std::map<std::string, std::string> values;
    const std::string out = RunShell("ffprobe -v error -select_streams " + stream + " -show_entries '" + entries
                                     + "' -of default=nw=1 '" + file + "'");
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return values;
}

// FFmpeg's decoder as judge of a raw DTS stream: what it says at -v error
// (nothing, for a stream it decodes without fault or concealment), and the
// samples it decodes, interleaved.
struct Decoded
{
    std::vector<float> samples;
    std::string errors;
};

inline Decoded Decode(const TempDir &dir, const std::filesystem::path &file)
{
    const auto errors = dir / "errors.txt";
    const std::string out = RunShell("ffmpeg -nostdin -v error -xerror -err_detect explode -f dts -i '" + file.string()
                                     + "' -f f32le - 2>'" + errors.string() + "'");
    Decoded decoded;
    decoded.errors = ReadFile(errors);
    decoded.samples.resize(out.size() / sizeof(float));
    std::memcpy(decoded.samples.data(), out.data(), decoded.samples.size() * sizeof(float));
    return decoded;
}
