/*
 * Small shared helpers: a time stamp, a heap copy of a string, the fatal end of a run, the
 * program's name and an in-place string splitter.
 */
#include "report/ReportHelpers.h"

#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "base/RunEnd.h"

namespace {

constexpr const char* kFatalTerminationLine = "fatal_error: program is being terminated\n";

char kNoTimeStamp[] = "getAsciiTime: Could not get a time stamp from this system.\n";

}  // namespace

char* getAsciiTime() {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return kNoTimeStamp;
  // ctime's text sits in a static buffer that the next call overwrites.
  char* text = std::ctime(&now);
  return text != nullptr ? text : kNoTimeStamp;
}

char* strDup(const char* s) {
  if (s == nullptr) return nullptr;
  const std::size_t size = std::strlen(s) + 1;
  // The copy comes from new[], so the caller releases it with delete[].
  char* copy = new char[size];
  std::memcpy(copy, s, size);
  return copy;
}

void fatal_error(FILE* out, const char* message) {
  std::string text = message != nullptr ? message : "";
  text += "\n";
  text += kFatalTerminationLine;
  // Never returns. A null message still yields "\n" followed by the termination line.
  throw RunEnd(out, std::move(text), 1);
}

const char* getTarvexName() { return "Tarvex"; }

namespace tarvex {

char* strsep(char** cursor, const char* delimiters) {
  if (cursor == nullptr || *cursor == nullptr) return nullptr;
  char* token = *cursor;
  // For "a,b" with ",", the first call returns "a" and moves the cursor to "b". The next call
  // returns "b" and sets the cursor to null.
  char* end = std::strpbrk(token, delimiters);
  if (end == nullptr) {
    *cursor = nullptr;
  } else {
    *end = '\0';
    *cursor = end + 1;
  }
  return token;
}

}  // namespace tarvex
