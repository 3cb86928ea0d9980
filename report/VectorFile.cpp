/*
 * Formats each line into one stack buffer with to_chars, which ignores the locale, and writes it
 * with a single fwrite.
 */
#include "report/VectorFile.h"

#include <charconv>

namespace {

// State number, ", ", the shortest round-trip digits (at most 24
// characters), newline.
constexpr int kLineCapacity = 64;

}  // namespace

void writeVectorLines(FILE* file, long long first, const double* probabilities, long long count) {
  char line[kLineCapacity];
  char* const limit = line + sizeof line;
  for (long long i = 0; i < count; ++i) {
    // The state number is first + i, so one call can write any consecutive run of states.
    char* at = std::to_chars(line, limit, first + i).ptr;
    *at++ = ',';
    *at++ = ' ';
    at = std::to_chars(at, limit, probabilities[i]).ptr;
    *at++ = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(at - line), file);
  }
}
