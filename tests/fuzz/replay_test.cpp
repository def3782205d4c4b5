#include "fuzzentry.h"

#include "support/tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>

// Every input the fuzzer started from or found a fault with, through the
// same checks.
TEST(FuzzReplay, CorpusPassesTheChecks)
{
    int inputs = 0;
    for (const auto &entry : std::filesystem::directory_iterator(QUARNEL_FUZZ_CORPUS)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = ReadFile(entry.path());
        FuzzFrames(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}
