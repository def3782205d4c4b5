#pragma once

#include <string>
#include <string_view>

// text as a JSON string literal, quotes included. Bytes that are not valid
// UTF-8 (file names may hold any) become U+FFFD.
std::string JsonString(std::string_view text);

// value as the shortest JSON number that reads back as the same double.
std::string JsonNumber(double value);
