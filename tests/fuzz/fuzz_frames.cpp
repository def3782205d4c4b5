/*
 * libFuzzer entry point passing every input to FuzzFrames; always returns 0.
 */
#include "fuzzentry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzFrames(data, size);
    return 0;
}
