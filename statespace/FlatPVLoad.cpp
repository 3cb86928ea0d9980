// Reading the PV value file (".var") into the flat state level's PV names
// and per-state reward pairs, by the rules of VarRecordRules.h.
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "statespace/FlatStateLevel.h"
#include "statespace/LoadFailure.h"
#include "statespace/StorageFootprint.h"
#include "statespace/TokenReader.h"
#include "statespace/VarRecordRules.h"

void FlatStateLevel::loadPVValues() {
  const std::string path = base_name + ".var";
  TokenReader var;
  if (!var.open(path.c_str())) {
    failLoad(LoadFailure::VarCorrupt, path,
             var.notRegularFile() ? var_rules::notRegularLine(path) : std::string());
  }
  auto fail = [&var](const char* expected) {
    failLoad(LoadFailure::VarCorrupt, {}, var.describePosition(expected));
  };

  pv_count = 0;
  std::string token;
  std::set<std::string> seen;
  bool have_token = var.readToken(token);
  while (have_token && std::isalpha(static_cast<unsigned char>(token[0]))) {
    // Names become plot file names: each must be usable, and once only.
    const std::string fault = var_rules::nameFaultLine(token, seen.count(token) != 0);
    if (!fault.empty()) failLoad(LoadFailure::VarCorrupt, {}, fault);
    seen.insert(token);
    pv_names.push_back(token);
    ++pv_count;
    have_token = var.readToken(token);
  }
  if (var.readFailed()) fail(var_rules::kUnreadable);

  // The table is refused at once when the machine could never hold it,
  // even in its smallest form.
  require_plausible_allocation(static_cast<double>(pv_count) * state_count *
                               storage_footprint::kBytesPerStateByteCoded);
  pv_values.reserve(pv_count);
  for (int j = 0; j < pv_count; ++j) pv_values.emplace_back(state_count);

  // Which states the file lists: the others keep the value 0, set once the
  // whole file has been read.
  std::vector<bool> listed(static_cast<std::size_t>(state_count));
  int unlisted = state_count;
  if (have_token) {
    int state = var_rules::firstRecordState(token);
    for (;;) {
      if (!var_rules::stateAccepted(state, state_count)) {
        fail(var_rules::stateExpected(state_count).c_str());
      }
      if (!listed[state - 1]) {
        listed[state - 1] = true;
        --unlisted;
      }
      for (int j = 0; j < pv_count; ++j) {
        PVPair pair;
        if (!var.readDouble(pair.second) || !var.readDouble(pair.first)) fail(var_rules::kRewardValue);
        if (!var_rules::rewardsAccepted(pair.first, pair.second)) fail(var_rules::kFiniteSum);
        pv_values[j].set(state - 1, pair);
      }
      if (var.atEnd()) break;
      if (!var.readInt(state)) fail(var_rules::kStateNumber);
    }
    if (var.readFailed()) fail(var_rules::kUnreadable);
  }
  for (VariableValues& values : pv_values) {
    if (unlisted > 0) values.setUnlisted(listed);
    values.finishLoading();
  }
}
