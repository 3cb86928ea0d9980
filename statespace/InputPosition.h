// The line that says where in an input file reading stopped, shared by the
// readers of both solvers so that a bad file is described alike by each:
//   "  in PATH, line L, at TOKEN: expected WHAT\n"
#pragma once

#include <string>
#include <string_view>

// What TOKEN is when reading stopped at no token.
inline constexpr const char* kAtFileEnd = "the end of the file";
inline constexpr const char* kAtReadError = "a read error";

// The start of the token that holds `at` or ends right before it, not
// before `begin` (`at` itself when `at` follows white space).
const char* tokenStart(const char* begin, const char* at);

// The token from `first` as the line shows it: up to the next white space
// or `end`, at most 40 characters, quoted, control characters as '?'.
std::string quotedToken(const char* first, const char* end);

// The line for the byte at file offset `offset`; the line number is counted
// by reading the file again up to there (never while reading it).
std::string positionLine(const std::string& path, long long offset, const std::string& token,
                         std::string_view expected);

// Without a place in the file (none was read): "  in PATH: expected WHAT\n".
std::string positionLine(const std::string& path, std::string_view expected);
