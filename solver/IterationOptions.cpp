/*
 * Reads the iterative driver's options through scanOptions and one callback that checks each value
 * as a whole word. -a becomes 10 to the minus digits, -w a finite weight above 0 and -m an integer
 * limit, while -c and -i are flags. A rejected value throws RunEnd carrying the program name, the
 * option, the word, the reason and the usage text, with exit status 1.
 */
#include "solver/IterationOptions.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/OptionScan.h"
#include "base/RunEnd.h"
#include "solver/ISSSolver.h"
#include "solver/IntegerPower.h"

namespace {

// The colon after a, w and m means those letters take a value; c and i stand alone.
constexpr const char* kIterativeOptions = "a:w:m:ci";

// Leading blanks are not part of a number the user typed as one word.
bool startsLikeANumber(const char* word) {
  return word != nullptr && *word != '\0' && !std::isspace(static_cast<unsigned char>(*word));
}

// Holds references, so the program name and usage must outlive it; here they are
// readIterationOptions' parameters.
struct Refusal {
  const std::string& program;
  const std::string& usage;

  [[noreturn]] void operator()(char letter, const char* word, const std::string& why) const {
    throw RunEnd(stderr,
                 program + ": option -" + letter + " '" + word + "': " + why + "\n" + usage, 1);
  }
};

// "-a 1e-12" means an accuracy of 1e-12, which is "-a 12".
std::string digitsHint(const char* word) {
  double x = 0;
  if (wholeDouble(word, x) && x > 0 && x < 1) {
    const long digits = std::lround(-std::log10(x));
    if (digits >= 1 && digits <= 99) {
      return " (for an accuracy of " + std::string(word) + " write -a " + std::to_string(digits) +
             ")";
    }
  }
  return " (-a 12 for an accuracy of 1e-12)";
}

}  // namespace

bool wholeInt(const char* word, int& value) {
  if (!startsLikeANumber(word)) return false;
  char* end = nullptr;
  const long long number = std::strtoll(word, &end, 10);
  // Rejects trailing text such as "5000x". A value beyond long long's range comes back from
  // strtoll at its limit and is clamped to int like any other.
  if (*end != '\0') return false;
  value = static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
  return true;
}

bool wholeDouble(const char* word, double& value) {
  if (!startsLikeANumber(word)) return false;
  char* end = nullptr;
  const double number = std::strtod(word, &end);
  // strtod also accepts inf and nan, so callers check finiteness themselves where it matters.
  if (*end != '\0') return false;
  value = number;
  return true;
}

IterationOptions readIterationOptions(int argc, char** argv) {
  return readIterationOptions(argc, argv, "tarvex-iss", ISSSolver::fullUsageText());
}

IterationOptions readIterationOptions(int argc, char** argv, const std::string& program,
                                      const std::string& usage) {
  const Refusal refuse{program, usage};
  IterationOptions options;
  scanOptions(argc, argv, kIterativeOptions, [&options, &refuse](int letter, const char* value) {
    switch (letter) {
      case 'a': {
        int digits = 0;
        if (!wholeInt(value, digits) || digits < 1) {
          refuse('a', value,
                 "-a takes the number of decimal digits of the accuracy, a whole number of at "
                 "least 1" +
                     digitsHint(value));
        }
        // 10^-32767 is already 0; larger counts add nothing.
        options.accuracy = port_pow(10.0, -std::min(digits, SHRT_MAX));
        break;
      }
      case 'w': {
        double weight = 0;
        // !(weight > 0) also rejects NaN.
        if (!wholeDouble(value, weight) || !std::isfinite(weight) || !(weight > 0)) {
          refuse('w', value, "the relaxation weight must be a finite number above 0 (default 1)");
        }
        options.weight = weight;
        break;
      }
      case 'm': {
        int limit = 0;
        if (!wholeInt(value, limit)) {
          refuse('m', value, "the maximum number of iterations must be a whole number");
        }
        options.maxiter = limit;
        break;
      }
      case 'c':
        options.complementary_cdf = true;
        break;
      case 'i':
        options.long_run = true;
        break;
      default:
        break;  // another component's letter
    }
    return true;
  });
  return options;
}
