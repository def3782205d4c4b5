#pragma once

#include "stream/ioerror.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// The message of the IoError that job throws, or "no error".
template <typename Job>
std::string ErrorOf(Job job)
{
    try {
        job();
    } catch (const quarnel::IoError &error) {
        return error.what();
    }
    return "no error";
}

// The kind and the byte of the frame fault that job throws: a frame not
// where or what it was measured to be.
template <typename Job>
std::optional<std::pair<quarnel::MessageId, std::int64_t>> FrameFaultOf(Job job)
{
    try {
        job();
    } catch (const quarnel::IoError &error) {
        if (error.isFrameFault())
            return std::pair{error.kind(), error.faultOffset()};
        throw;
    }
    return std::nullopt;
}
