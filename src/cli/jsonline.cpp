/*
 * Prints nested JSON on one line by recursion, joining members and elements with ", " and ": "
 * itself and leaving keys and scalars to dump.
 */
#include "jsonline.h"

std::string JsonLine(const nlohmann::ordered_json &value)
{
    const auto scalar = [](const nlohmann::ordered_json &v) {
        // An indent of -1 gives compact output, and the replace handler turns invalid UTF-8 into
        // U+FFFD instead of throwing.
        return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    };
    std::string text;
    if (value.is_object()) {
        for (const auto &[key, member] : value.items())
            text += (text.empty() ? "" : ", ") + scalar(key) + ": " + JsonLine(member);
        return "{" + text + "}";
    }
    if (value.is_array()) {
        for (const auto &element : value)
            text += (text.empty() ? "" : ", ") + JsonLine(element);
        return "[" + text + "]";
    }
    return scalar(value);
}
