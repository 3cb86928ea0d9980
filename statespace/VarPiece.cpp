/*
 * Parses the records of one piece of the ".var" text into a VarPiece. readVarPiece walks the text
 * record by record; readRecord scans one record's state and pv_count pairs through piece_scan and
 * checks them against var_rules. append stores each record as per-PV codes from the piece's
 * CodeTables, until a table has no code left; keepPairs then rewrites everything stored so far as
 * plain pairs. A record cut off by the end of the text asks text.extend() for more and is reread
 * from its start, so offsets, not pointers, are kept across the loop.
 */
#include "statespace/VarPiece.h"

#include <cstddef>

#include "statespace/PieceScan.h"
#include "statespace/VarRecordRules.h"

namespace {

using piece_scan::Step;

// One record from `p` (a token, or the first value when `state` > -1) into
// `state` and `read` (pv_count pairs).
Step readRecord(const char*& p, const char* end, bool at_file_end, int states, int pv_count,
                int& state, PVPair* read) {
  Step step;
  // A negative state means it is still to be read; a state passed in from the header is used as it
  // stands.
  if (state < 0 && (step = piece_scan::readInt(p, end, at_file_end, state)) != Step::Ok) {
    return step;
  }
  // An out-of-range state or non-finite sum stops the piece with Stop rather than failing, since
  // the piece may have started at a wrong guess of a record boundary.
  if (!var_rules::stateAccepted(state, states)) return Step::Stop;
  for (int j = 0; j < pv_count; ++j) {
    PVPair& pair = read[j];
    if ((step = piece_scan::skipSpace(p, end, at_file_end)) != Step::Ok) return step;
    if ((step = piece_scan::readDouble(p, end, at_file_end, pair.second)) != Step::Ok) return step;
    if ((step = piece_scan::skipSpace(p, end, at_file_end)) != Step::Ok) return step;
    if ((step = piece_scan::readDouble(p, end, at_file_end, pair.first)) != Step::Ok) return step;
    if (!var_rules::rewardsAccepted(pair.first, pair.second)) return Step::Stop;
  }
  return Step::Ok;
}

// From now on the piece keeps the pairs themselves.
void keepPairs(VarPiece& piece, int pv_count) {
  // Must run while piece.indexed is still true: piece.pair reads through the indices, and only
  // after the copy is indexed cleared.
  const std::size_t records = piece.states.size();
  piece.pairs.clear();
  for (std::size_t r = 0; r < records; ++r) {
    for (int j = 0; j < pv_count; ++j) piece.pairs.push_back(piece.pair(r, pv_count, j));
  }
  piece.indexed = false;
}

void append(VarPiece& piece, int pv_count, int state, const PVPair* read,
            std::vector<int>& last_index) {
  if (piece.indexed) {
    const std::size_t start = piece.indices.size();
    for (int j = 0; j < pv_count; ++j) {
      // Neighbouring states often share their pair.
      CodeTable<PVPair>& table = piece.tables[static_cast<std::size_t>(j)];
      int index = last_index[j];
      // last_index holds each PV's last code, tried before the lookup; codeOf runs only when that
      // cached pair differs.
      if (index < 0 || !CodeTable<PVPair>::sameBits(table.values()[index], read[j])) {
        index = table.codeOf(read[j]);
        last_index[j] = index;
      }
      if (index < 0) {
        piece.indices.resize(start);
        keepPairs(piece, pv_count);
        break;
      }
      piece.indices.push_back(static_cast<std::uint16_t>(index));
    }
  }
  if (!piece.indexed) piece.pairs.insert(piece.pairs.end(), read, read + pv_count);
  piece.states.push_back(state);
}

}  // namespace

void readVarPiece(PieceText& text, int states, int pv_count, int known_state, VarPiece& piece) {
  piece.reset(text);
  piece.states.clear();
  piece.indexed = true;
  piece.tables.resize(static_cast<std::size_t>(pv_count));
  for (CodeTable<PVPair>& table : piece.tables) table.reset();
  piece.indices.clear();
  piece.pairs.clear();
  std::vector<PVPair> read(static_cast<std::size_t>(pv_count));
  std::vector<int> last_index(static_cast<std::size_t>(pv_count), -1);

  // Positions are kept as offsets into the text, which may move as it grows.
  std::size_t at = static_cast<std::size_t>(text.start() - text.base());
  // The first record's state came from the header, so the piece's first token and parsed end start
  // at the text itself.
  if (known_state > -1) piece.first_token = piece.parse_end = text.start();
  for (;;) {
    // With no known state, nextRecord finds where the next record begins. Done ends the piece
    // normally; Unreadable leaves the loop for the check after it.
    if (known_state < 0) {
      const piece_scan::Next next = piece_scan::nextRecord(text, at, piece);
      if (next == piece_scan::Next::Done) return;
      if (next == piece_scan::Next::Unreadable) break;
    }
    const char* p = text.data() + at;
    const char* end = text.data() + text.size();
    int state = known_state;
    const Step step = readRecord(p, end, text.atFileEnd(), states, pv_count, state, read.data());
    if (step != Step::Ok) {
      // `at` is not advanced and `state` is reset from known_state, so after the text grows the
      // whole record is scanned again from its start.
      if (step == Step::More && text.extend()) continue;
      piece.stopped = true;
      return;
    }
    append(piece, pv_count, state, read.data(), last_index);
    // Only the first record can use a state given from outside; every later one reads its own.
    known_state = -1;
    at = static_cast<std::size_t>(p - text.data());
    piece.parse_end = text.base() + static_cast<long long>(at);
  }
  // An unreadable tail before any record was found leaves the piece unstopped; after records it
  // marks the piece stopped.
  if (piece.first_token < 0) return;
  piece.stopped = true;
}
