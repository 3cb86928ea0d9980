// Reading the PV value file (".var") into the flat state level's PV names
// and per-state reward pairs, by the rules of VarRecordRules.h.
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "statespace/FlatStateLevel.h"
#include "statespace/LoadFailure.h"
#include "statespace/PVRecordSink.h"
#include "statespace/StorageFootprint.h"
#include "statespace/TokenReader.h"
#include "statespace/VarRecordRules.h"

namespace {

[[noreturn]] void failAt(TokenReader& var, const char* expected) {
  failLoad(LoadFailure::VarCorrupt, {}, var.describePosition(expected));
}

}  // namespace

int FlatStateLevel::readPVHeader(TokenReader& var, long long& last_token) {
  const std::string path = base_name + ".var";
  if (!var.open(path.c_str())) {
    failLoad(LoadFailure::VarCorrupt, path,
             var.notRegularFile() ? var_rules::notRegularLine(path) : std::string());
  }
  pv_count = 0;
  std::string token;
  std::set<std::string> seen;
  last_token = var.offset();
  bool have_token = var.readToken(token);
  while (have_token && std::isalpha(static_cast<unsigned char>(token[0]))) {
    // Names become plot file names: each must be usable, and once only.
    const std::string fault = var_rules::nameFaultLine(token, seen.count(token) != 0);
    if (!fault.empty()) failLoad(LoadFailure::VarCorrupt, {}, fault);
    seen.insert(token);
    pv_names.push_back(token);
    ++pv_count;
    last_token = var.offset();
    have_token = var.readToken(token);
  }
  if (var.readFailed()) failAt(var, var_rules::kUnreadable);

  // The table is refused at once when the machine could never hold it,
  // even in its smallest form.
  require_plausible_allocation(static_cast<double>(pv_count) * state_count *
                               storage_footprint::kBytesPerStateByteCoded);
  pv_values.reserve(pv_count);
  for (int j = 0; j < pv_count; ++j) pv_values.emplace_back(state_count);
  return have_token ? var_rules::firstRecordState(token) : -1;
}

void FlatStateLevel::readPVRecords(TokenReader& var, int known_state, PVRecordSink& sink) {
  std::vector<double> read(2 * static_cast<std::size_t>(pv_count));
  int state = known_state;
  for (;;) {
    if (state < 0) {
      if (var.atEnd()) break;
      if (!var.readInt(state)) failAt(var, var_rules::kStateNumber);
    }
    if (!var_rules::stateAccepted(state, state_count)) {
      failAt(var, var_rules::stateExpected(state_count).c_str());
    }
    for (int j = 0; j < pv_count; ++j) {
      double& second = read[2 * j];
      double& first = read[2 * j + 1];
      if (!var.readDouble(second) || !var.readDouble(first)) failAt(var, var_rules::kRewardValue);
      if (!var_rules::rewardsAccepted(first, second)) failAt(var, var_rules::kFiniteSum);
    }
    sink.store(state, read.data());
    state = -1;
  }
  if (var.readFailed()) failAt(var, var_rules::kUnreadable);
}

void FlatStateLevel::loadPVValues() {
  TokenReader var;
  long long last_token;
  const int first_state = readPVHeader(var, last_token);
  // Which states the file lists: the others keep the value 0, set once the
  // whole file has been read.
  PVRecordSink sink(pv_values, state_count);
  if (first_state > -1) readPVRecords(var, first_state, sink);
  sink.finish();
}
