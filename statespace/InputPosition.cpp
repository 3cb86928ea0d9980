/*
 * Builds the line that says where reading of an input file stopped: tokenStart and quotedToken
 * pick out and quote the token, and positionLine reports it, counting the line number by reopening
 * the file and reading up to the offset.
 */
#include "statespace/InputPosition.h"

#include <algorithm>
#include <cstdio>

#include "statespace/NumberGrammar.h"

const char* tokenStart(const char* begin, const char* at) {
  while (at > begin && !grammar::isSpace(at[-1])) --at;
  return at;
}

std::string quotedToken(const char* first, const char* end) {
  std::string token = "\"";
  // The 40-character cap counts from `first`, so a longer token is cut short with no mark.
  for (const char* c = first; c != end && !grammar::isSpace(*c) && c - first < 40; ++c) {
    const unsigned char u = static_cast<unsigned char>(*c);
    token += (u < 0x20 || u == 0x7f) ? '?' : *c;
  }
  return token + "\"";
}

std::string positionLine(const std::string& path, long long offset, const std::string& token,
                         std::string_view expected) {
  long long line = 1;
  // If the file cannot be opened again, the line number stays 1.
  if (std::FILE* again = std::fopen(path.c_str(), "r")) {
    char block[1 << 16];
    for (long long left = offset; left > 0;) {
      const std::size_t want =
          static_cast<std::size_t>(left < static_cast<long long>(sizeof block) ? left : sizeof block);
      const std::size_t got = std::fread(block, 1, want, again);
      // A file shorter than `offset` ends the count at its last line.
      if (got == 0) break;
      line += std::count(block, block + got, '\n');
      left -= static_cast<long long>(got);
    }
    std::fclose(again);
  }
  return "  in " + path + ", line " + std::to_string(line) + ", at " + token + ": expected " +
         std::string(expected) + "\n";
}

std::string positionLine(const std::string& path, std::string_view expected) {
  return "  in " + path + ": expected " + std::string(expected) + "\n";
}
