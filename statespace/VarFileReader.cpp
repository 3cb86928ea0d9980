// Reading the PV value file (".var") into the flat state level's PV names
// and per-state reward pairs.
#include <cctype>
#include <cmath>
#include <set>
#include <charconv>
#include <memory>
#include <string>

#include "statespace/FlatStateLevel.h"
#include "statespace/LoadFailure.h"
#include "statespace/PVNameFault.h"
#include "statespace/TokenReader.h"
#include "statespace/VarRecordState.h"

// Worked examples: "12" gives 12 and "+7" gives 7. "3.5" gives 3, since from_chars stops at the
// dot. "#x" gives 1. "-0" and "-4" give 0, because any minus sign yields 0. "99999999999" also
// gives 0, since from_chars reports it out of int range; the caller's range check then rejects
// every 0.
int firstRecordState(std::string_view token) {
  const char* p = token.data();
  const char* stop = p + token.size();
  if (p == stop) return 1;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (p == stop || !std::isdigit(static_cast<unsigned char>(*p))) return 1;
  int value = 0;
  const auto [ptr, ec] = std::from_chars(p, stop, value);
  if (ec != std::errc() || negative) return 0;
  return value;
}

void FlatStateLevel::loadPVValues() {
  const std::string path = base_name + ".var";
  TokenReader var;
  if (!var.open(path.c_str())) {
    if (var.notRegularFile()) fail_corrupt_var_file("  " + path + " is not a regular file\n");
    fail_corrupt_var_file();
  }
  auto fail = [&var](const char* expected) { fail_corrupt_var_file(var.describePosition(expected)); };

  pv_count = 0;
  std::string token;
  std::set<std::string> seen;
  bool have_token = var.readToken(token);
  // Names run up to the first token whose first character is not a letter; that token, if there is
  // one, opens the records.
  while (have_token && std::isalpha(static_cast<unsigned char>(token[0]))) {
    if (const char* fault = pvNameFault(token)) {
      fail_corrupt_var_file("  the performance variable name \"" + token + "\" " + fault + "\n");
    }
    // insert reports false for a name already in the set, so the second copy of a name is refused.
    if (!seen.insert(token).second) {
      fail_corrupt_var_file("  the performance variable name \"" + token +
                            "\" is given more than once\n");
    }
    pv_names.push_back(token);
    ++pv_count;
    have_token = var.readToken(token);
  }
  // readToken gives false both at the end and on a read error; only readFailed tells them apart,
  // so an error is not taken for an empty record list.
  if (var.readFailed()) fail("the rest of the file (it could not be read)");

  // States that the file does not list keep the value 0; the table is
  // refused at once when the machine could never hold it.
  require_plausible_allocation(static_cast<double>(pv_count) * state_count * sizeof(PVPair));
  pv_values.reserve(pv_count);
  // make_unique of an array value-initializes it, so each state's pair starts as (0, 0) until a
  // record sets it.
  for (int j = 0; j < pv_count; ++j) pv_values.push_back(std::make_unique<PVPair[]>(state_count));
  if (!have_token) return;

  // The token that ended the name list already holds the first record's state; a 0 from it fails
  // the range check below.
  int state = firstRecordState(token);
  for (;;) {
    if (state < 1 || state > state_count) {
      fail(("a state number from 1 to " + std::to_string(state_count)).c_str());
    }
    for (int j = 0; j < pv_count; ++j) {
      PVPair& pair = pv_values[j][state - 1];
      // The file gives each pair second part first. A state listed twice has its pairs overwritten
      // by the later record.
      if (!var.readDouble(pair.second) || !var.readDouble(pair.first)) fail("a reward value");
      // Each part is finite; their sum, the value evaluated, must be too.
      if (!std::isfinite(pair.first + pair.second)) fail("rewards whose sum is finite");
    }
    // atEnd skips white space, so trailing blanks end the loop cleanly; anything else must be the
    // next state number.
    if (var.atEnd()) break;
    if (!var.readInt(state)) fail("a state number");
  }
  // atEnd also reports true when a refill fails, so the loop can end on an I/O error; this check
  // keeps that from passing as a clean end.
  if (var.readFailed()) fail("the rest of the file (it could not be read)");
}
