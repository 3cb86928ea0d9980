#include "statespace/PVRecordSink.h"

#include <cstddef>

PVRecordSink::PVRecordSink(std::vector<VariableValues>& values_, int states)
    : values(values_), listed(static_cast<std::size_t>(states)), unlisted(states) {}

void PVRecordSink::finish() {
  for (VariableValues& v : values) {
    if (unlisted > 0) v.setUnlisted(listed);
    v.finishLoading();
  }
}
