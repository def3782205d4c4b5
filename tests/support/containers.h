// SPDX-License-Identifier: GPL-3.0-or-later
// Containers that ffmpeg makes from the sample streams, for the tests.
#pragma once

#include "support/assets.h"
#include "support/ffmpeg.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// One audio input of a container made for a test, with what it is tagged.
struct Audio
{
    explicit Audio(std::string in, std::string as = "copy", std::string tag = {}, std::string name = {})
        : input(std::move(in))
        , codec(std::move(as))
        , language(std::move(tag))
        , title(std::move(name))
    {
    }

    std::string input; // ffmpeg's input options and file
    std::string codec;
    std::string language, title;
};

// Text as one word of the shell's.
inline std::string Quoted(const std::string &text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string Quoted(const std::filesystem::path &path)
{
    return Quoted(path.string());
}

// Makes dir/name with ffmpeg: a short video track first where video is
// given (its input options), then the audio tracks in order. False where
// this machine's ffmpeg cannot.
inline bool MakeContainer(const std::filesystem::path &file, const std::string &video, const std::vector<Audio> &audio,
                          const std::string &extra = "")
{
    std::string command = "ffmpeg -v error -nostdin -y";
    if (!video.empty())
        command += " " + video;
    for (const Audio &a : audio)
        command += " " + a.input;
    int input = 0;
    if (!video.empty())
        command += " -map " + std::to_string(input++) + ":v -c:v mpeg2video";
    for (std::size_t i = 0; i < audio.size(); ++i) {
        const std::string n = std::to_string(i);
        command += " -map " + std::to_string(input++) + ":a -c:a:" + n + " " + audio[i].codec;
        if (!audio[i].language.empty())
            command += " -metadata:s:a:" + n + " language=" + audio[i].language;
        if (!audio[i].title.empty())
            command += " -metadata:s:a:" + n + " title=" + Quoted(audio[i].title);
    }
    command += " -strict -2 " + extra + " " + Quoted(file) + " 2>/dev/null";
    return std::system(command.c_str()) == 0 && std::filesystem::file_size(file) > 0;
}

inline std::string Video(double seconds)
{
    return "-f lavfi -i testsrc=size=64x48:rate=25:duration=" + std::to_string(seconds);
}

inline Audio Sample(const char *name)
{
    return Audio("-i " + Quoted(SamplePath(name)));
}

// What ffmpeg's stream copy of audio track n writes as a raw DTS stream.
inline std::string StreamCopy(const std::filesystem::path &file, int n = 0)
{
    return RunShell("ffmpeg -v error -nostdin -i " + Quoted(file) + " -map 0:a:" + std::to_string(n)
                    + " -c copy -f dts -");
}

// ffprobe's packets of audio track n: their fields, one map a packet.
inline std::vector<std::map<std::string, std::string>> ProbePackets(const std::filesystem::path &file, int n = 0,
                                                                    const std::string &fields = "pts_time,size,pos")
{
    const std::string out =
        RunShell("ffprobe -v error -select_streams a:" + std::to_string(n)
                 + " -show_data_hash sha256 -show_entries packet=" + fields + " -of compact=p=0 " + Quoted(file));
    // Fields come in order, a packet's on one line or on several (around
    // its side data): a field met again begins the next packet.
    std::vector<std::map<std::string, std::string>> packets(1);
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = std::min(out.find_first_of("|\n", at), out.size());
        const std::string field = out.substr(at, end - at);
        if (const std::size_t eq = field.find('='); eq != std::string::npos) {
            if (packets.back().count(field.substr(0, eq)))
                packets.emplace_back();
            packets.back()[field.substr(0, eq)] = field.substr(eq + 1);
        }
        at = end + 1;
    }
    if (packets.back().empty())
        packets.pop_back();
    return packets;
}
