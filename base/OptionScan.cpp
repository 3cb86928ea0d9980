/*
 * Runs one silent, fresh option scan per call and puts the vector back afterwards, even after an
 * early stop; it also turns option text into clamped ints.
 */
#include "base/OptionScan.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "base/ArgvOrder.h"
#include "base/TarvexGetopt.h"

void scanOptions(int argc, char** argv, const char* options,
                 const std::function<bool(int letter, const char* value)>& onLetter) {
  ArgvOrder order(argc, argv);
  opterr = 0;
  // Zero makes tarvex_getopt drop any cluster left over from an earlier scan.
  optind = 0;
  int letter;
  while ((letter = tarvex_getopt(argc, argv, options)) != -1) {
    if (!onLetter(letter, optarg)) break;
  }
  order.Restore();
}

std::optional<int> clampedInt(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Only text with no leading number is empty: "abc" gives none, while "12x" gives 12.
  if (end == text) return std::nullopt;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
