// Writing an output file whole or not at all.
#pragma once

#include <string>
#include <string_view>

// Writes `content` to a new temporary file in the directory of `path` and
// renames it to `path`, so that `path` never holds a partial file. On
// failure nothing is left under either name, and `error` says why.
bool writeWholeFile(const std::string& path, std::string_view content, std::string& error);
