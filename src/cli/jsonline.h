#pragma once

#include <nlohmann/json.hpp>
#include <string>

// value as JSON on one line, with a space after each comma and colon:
// {"file": "a.dts", "frames": 188}. Bytes that are not valid UTF-8 (file
// names may hold any) become U+FFFD.
std::string JsonLine(const nlohmann::ordered_json &value);
