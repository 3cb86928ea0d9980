/*
 * Builds the note naming every PV whose type code is not 3, joined by commas, and prints it when
 * it is not empty.
 */
#include "pv/SkippedVariables.h"

#include "statespace/BaseStateLevel.h"

namespace {

constexpr int kSteadyStateType = 3;

}  // namespace

std::string skippedVariablesNote(BaseStateLevel& level) {
  if (level.types.empty()) return {};
  std::string names;
  for (int i = 0; i < level.getNumberOfPVs(); ++i) {
    const auto index = static_cast<std::size_t>(i);
    // A PV beyond the end of types counts as not type 3 and is listed.
    if (index < level.types.size() && level.types[index] == kSteadyStateType) continue;
    if (!names.empty()) names += ", ";
    names += level.getPVName(i);
  }
  if (names.empty()) return {};
  return "Not evaluated (type code other than 3): " + names + "\n";
}

void noteSkippedVariables(BaseStateLevel& level, FILE* out) {
  const std::string note = skippedVariablesNote(level);
  if (note.empty()) return;
  std::fputs(note.c_str(), out);
  // The note is flushed so it appears at once.
  std::fflush(out);
}
