// Reading one component's letters from the whole command line. Every
// component scans the complete vector on its own, so each scan starts fresh
// and leaves the vector in the order it found it.
#pragma once

#include <functional>
#include <optional>

// Calls `onLetter` with each letter tarvex_getopt returns for `options`
// ('?' for a letter of another component) and its value (null when it has
// none); a false return ends the scan early. Silent: unknown letters print
// nothing.
void scanOptions(int argc, char** argv, const char* options,
                 const std::function<bool(int letter, const char* value)>& onLetter);

// The leading decimal number of `text` as strtol reads it, clamped to int's
// range (where atoi and "%d" have no defined result); empty when the text
// does not start with a number.
std::optional<int> clampedInt(const char* text);
