#include "statespace/VarPiece.h"

#include <cstddef>

#include "statespace/PieceScan.h"
#include "statespace/VarRecordRules.h"

namespace {

using piece_scan::Step;

// One record from `p` (a token, or the first value when `state` > -1).
Step readRecord(const char*& p, const char* end, bool at_file_end, int states, int pv_count,
                int state, VarPiece& piece) {
  Step step;
  if (state < 0 && (step = piece_scan::readInt(p, end, at_file_end, state)) != Step::Ok) {
    return step;
  }
  if (!var_rules::stateAccepted(state, states)) return Step::Stop;
  for (int j = 0; j < pv_count; ++j) {
    double second;
    double first;
    if ((step = piece_scan::skipSpace(p, end, at_file_end)) != Step::Ok) return step;
    if ((step = piece_scan::readDouble(p, end, at_file_end, second)) != Step::Ok) return step;
    if ((step = piece_scan::skipSpace(p, end, at_file_end)) != Step::Ok) return step;
    if ((step = piece_scan::readDouble(p, end, at_file_end, first)) != Step::Ok) return step;
    if (!var_rules::rewardsAccepted(first, second)) return Step::Stop;
    piece.values.push_back(second);
    piece.values.push_back(first);
  }
  piece.states.push_back(state);
  return Step::Ok;
}

}  // namespace

void readVarPiece(PieceText& text, int states, int pv_count, int known_state, VarPiece& piece) {
  piece.bytes = text.stop() - text.start();
  piece.first_token = -1;
  piece.parse_end = -1;
  piece.stopped = false;
  piece.states.clear();
  piece.values.clear();

  // Positions are kept as offsets into the text, which may move as it grows.
  std::size_t at = static_cast<std::size_t>(text.start() - text.base());
  if (known_state > -1) piece.first_token = piece.parse_end = text.start();
  for (;;) {
    const char* p = text.data() + at;
    const char* end = text.data() + text.size();
    if (known_state < 0) {
      if (piece_scan::skipSpace(p, end, text.atFileEnd()) == Step::More) {
        if (!text.extend()) break;
        continue;
      }
      at = static_cast<std::size_t>(p - text.data());
      const long long offset = text.base() + static_cast<long long>(at);
      if (piece.first_token < 0) piece.first_token = offset;
      piece.parse_end = offset;
      if (p == end || offset >= text.stop()) return;
    }
    const std::size_t values = piece.values.size();
    const Step step = readRecord(p, end, text.atFileEnd(), states, pv_count, known_state, piece);
    if (step != Step::Ok) {
      piece.values.resize(values);
      if (step == Step::More && text.extend()) continue;
      piece.stopped = true;
      return;
    }
    known_state = -1;
    at = static_cast<std::size_t>(p - text.data());
    piece.parse_end = text.base() + static_cast<long long>(at);
  }
  if (piece.first_token < 0) return;
  piece.stopped = true;
}
