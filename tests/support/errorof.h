#pragma once

#include "stream/ioerror.h"

#include <string>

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
