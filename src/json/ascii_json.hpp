// Writes a JSON text with every non-ASCII character as a \u escape.
//
// The page receives each reply as a JavaScriptCore string made from UTF-8; one non-ASCII
// character makes that string 16-bit, which doubles every later copy of it on the way to the
// page. An ASCII-only reply stays 8-bit and JSON.parse gives back the same characters.
#pragma once

#include <string>
#include <string_view>

namespace quartela::json {

// Appends `json` to `out` with each UTF-8 sequence above U+007F written as \uXXXX (a surrogate
// pair above U+FFFF). Non-ASCII bytes only occur inside JSON strings, so the text keeps its
// meaning. A byte that does not start a valid sequence is written as \ufffd.
void append_ascii_json(std::string& out, std::string_view json);

}  // namespace quartela::json
