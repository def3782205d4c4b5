// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace quarnel {

// The start of every chapter of a chapter file, in seconds, in the file's
// order. The form is told by the text: OGM chapters (CHAPTER01=00:01:02.500),
// Matroska XML chapters (<ChapterTimeStart>00:01:02.500000000</...>, of the
// first edition, comments left out) or a CUE sheet (INDEX 01 mm:ss:ff, 75
// frames a second; REM lines are comments). A UTF-8 byte-order mark is
// passed over, and lines end in LF, CR LF or CR. Fails with IoError, naming
// path and the line, where a time can't be read or comes before the one
// above it, or where no chapter is found.
std::vector<double> ParseChapters(std::string_view text, const std::filesystem::path &path = {});

// Likewise for the file at path, read to its end (a pipe too) up to 16 MiB.
std::vector<double> ReadChapters(const std::filesystem::path &path);

} // namespace quarnel
