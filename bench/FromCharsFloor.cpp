#include "bench/FromCharsFloor.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "statespace/TokenReader.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Calls `token(p, safe)` at every token of the file; it converts the token
// at p and returns the position after it. Tokens never straddle a block:
// without more to come, a block stops before a token that might continue.
template <class Token>
void forEachToken(const std::string& path, Token token) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  std::vector<char> block(TokenReader::kBlockSize + 256);
  std::size_t kept = 0;
  for (;;) {
    const std::size_t got = std::fread(block.data() + kept, 1, TokenReader::kBlockSize, f);
    const bool last = got == 0;
    const char* p = block.data();
    const char* end = p + kept + got;
    const char* safe = end;
    if (!last) {
      while (safe != p && !isSpace(safe[-1])) --safe;
    }
    for (;;) {
      while (p != safe && isSpace(*p)) ++p;
      if (p == safe) break;
      p = token(p, safe);
    }
    if (last) break;
    kept = static_cast<std::size_t>(end - p);
    std::memmove(block.data(), p, kept);
  }
  std::fclose(f);
}

}  // namespace

double armFromCharsPass(const std::string& path) {
  double checksum = 0;
  bool in_record = false;    // after a row number
  bool expect_rate = false;  // after a column number
  int header = 2;
  forEachToken(path, [&](const char* p, const char* safe) {
    if (expect_rate) {
      double rate = 0;
      p = std::from_chars(p, safe, rate).ptr;
      checksum += rate;
      expect_rate = false;
      return p;
    }
    int number = 0;
    p = std::from_chars(p, safe, number).ptr;
    checksum += number;
    if (header > 0) {
      --header;
    } else if (!in_record) {
      in_record = true;
    } else if (number == 0) {
      in_record = false;
    } else {
      expect_rate = true;
    }
    return p;
  });
  return checksum;
}

double varFromCharsPass(const std::string& path) {
  double checksum = 0;
  bool in_header = true;
  long long values_per_record = 0;  // two per PV
  long long left = 0;               // values still due in the present record
  forEachToken(path, [&](const char* p, const char* safe) {
    if (in_header && std::isalpha(static_cast<unsigned char>(*p))) {
      while (p != safe && !isSpace(*p)) ++p;
      values_per_record += 2;
      return p;
    }
    in_header = false;
    if (left == 0) {
      int state = 0;
      p = std::from_chars(p, safe, state).ptr;
      checksum += state;
      left = values_per_record;
      return p;
    }
    double value = 0;
    p = std::from_chars(p, safe, value).ptr;
    checksum += value;
    --left;
    return p;
  });
  return checksum;
}
