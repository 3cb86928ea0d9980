// Reading the PV value file (".var") into the flat state level's PV names
// and per-state reward pairs.
#include <cctype>
#include <charconv>
#include <memory>
#include <string>

#include "statespace/FlatStateLevel.h"
#include "statespace/LoadFailure.h"
#include "statespace/TokenReader.h"

namespace {

// The state number of the first ".var" record, taken from the leading
// digits of the token that ended the header (an optional sign first, as an
// unsigned conversion would allow); 1 when there are no digits, and 0 (an
// invalid state) when the number cannot be a state.
int firstRecordState(const std::string& token) {
  const char* p = token.c_str();
  const char* stop = p + token.size();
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

}  // namespace

void FlatStateLevel::loadPVValues() {
  const std::string path = base_name + ".var";
  TokenReader var;
  if (!var.open(path.c_str())) fail_corrupt_var_file();

  pv_count = 0;
  std::string token;
  bool have_token = var.readToken(token);
  while (have_token && std::isalpha(static_cast<unsigned char>(token[0]))) {
    pv_names.push_back(token);
    ++pv_count;
    have_token = var.readToken(token);
  }

  // States that the file does not list keep the value 0.
  pv_values.reserve(pv_count);
  for (int j = 0; j < pv_count; ++j) pv_values.push_back(std::make_unique<PVPair[]>(state_count));
  if (!have_token) return;

  int state = firstRecordState(token);
  for (;;) {
    if (state < 1 || state > state_count) fail_corrupt_var_file();
    for (int j = 0; j < pv_count; ++j) {
      PVPair& pair = pv_values[j][state - 1];
      if (!var.readDouble(pair.second) || !var.readDouble(pair.first)) fail_corrupt_var_file();
    }
    if (var.atEnd()) break;
    if (!var.readInt(state)) fail_corrupt_var_file();
  }
}
