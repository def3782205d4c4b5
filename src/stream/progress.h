#pragma once

#include <cstdint>
#include <functional>

namespace quarnel {

// Told the bytes done so far and the bytes the job handles in all, once
// before the job starts and regularly while it runs. A callback may throw to
// cancel the job; the job then leaves nothing behind.
using ProgressCallback = std::function<void(std::int64_t done, std::int64_t total)>;

} // namespace quarnel
