#pragma once

#include <cstddef>
#include <cstdint>

// Feeds bytes to the frame header reader and measures them as a whole
// stream, then checks that what the index says holds together. Anything
// that doesn't aborts. Shared by the fuzzer and the test that replays its
// inputs.
void FuzzFrames(const std::uint8_t *data, std::size_t size);
