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

void PVRecordSink::store(const VarPiece& piece) {
  for (const int state : piece.states) {
    if (!listed[state - 1]) {
      listed[state - 1] = true;
      --unlisted;
    }
  }
  const int pv_count = static_cast<int>(values.size());
  const std::size_t records = piece.states.size();
  for (int j = 0; j < pv_count; ++j) {
    VariableValues& v = values[static_cast<std::size_t>(j)];
    // The piece's distinct pairs of this PV get their codes in their order
    // of first appearance, which is the order in which storing state by
    // state gives them; when they do not all get one (the variable keeps
    // its pairs, or runs out of codes here), the states are stored one by
    // one, as one reader does.
    bool coded = piece.indexed;
    if (coded) {
      const CodeTable<PVPair>& table = piece.tables[static_cast<std::size_t>(j)];
      codes.resize(table.size());
      for (std::size_t k = 0; k < table.size() && coded; ++k) {
        codes[k] = v.codeFor(table.values()[k]);
        coded = codes[k] >= 0;
      }
    }
    if (coded) {
      const std::size_t stride = static_cast<std::size_t>(pv_count);
      std::size_t k = static_cast<std::size_t>(j);
      for (std::size_t r = 0; r < records; ++r, k += stride) {
        v.setCode(piece.states[r] - 1, codes[piece.indices[k]]);
      }
    } else {
      for (std::size_t r = 0; r < records; ++r) {
        v.set(piece.states[r] - 1, piece.pair(r, pv_count, j));
      }
    }
  }
}
