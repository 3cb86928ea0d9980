/*
 * Parses a piece of .arm row-record text into per-row arrays of sizes, 0-based columns and rates,
 * without ending the run. readRecord reports Ok, More when the text ran out mid-record, or Stop
 * when a value breaks the record rules. readArmPiece then either extends the text and retries the
 * same record, or marks the piece stopped. Rows must follow each other from the first one read,
 * and row `states` ends the piece.
 */
#include "statespace/ArmPiece.h"

#include <cstddef>

#include "statespace/ArmRecordRules.h"
#include "statespace/PieceScan.h"

namespace {

using piece_scan::Step;

// One row record from `p` (a token). `expected`: the row number it must
// have, 0 for any from 1 to `states`.
Step readRecord(const char*& p, const char* end, bool at_file_end, int states, int expected,
                int& row, ArmPiece& piece) {
  // Every step below returns early on More or Stop, leaving the caller to trim the partial
  // entries.
  Step step = piece_scan::readInt(p, end, at_file_end, row);
  if (step != Step::Ok) return step;
  // The first record of a piece may carry any row from 1 to states. Later ones must be the
  // previous row plus one, so after row 4 only 5 is accepted.
  if (expected != 0 ? row != expected : row < 1 || row > states) return Step::Stop;
  int count = 0;
  for (;;) {
    if ((step = piece_scan::skipSpace(p, end, at_file_end)) != Step::Ok) return step;
    int column;
    if ((step = piece_scan::readInt(p, end, at_file_end, column)) != Step::Ok) return step;
    if (!arm_rules::columnAccepted(column, states)) return Step::Stop;
    // Column 0 closes the record. Only then is its entry count pushed, so sizes never holds a
    // partial record.
    if (column == 0) break;
    if ((step = piece_scan::skipSpace(p, end, at_file_end)) != Step::Ok) return step;
    double rate;
    if ((step = piece_scan::readDouble(p, end, at_file_end, rate)) != Step::Ok) return step;
    // column == row selects the diagonal rule for this rate.
    if (!arm_rules::rateAccepted(rate, column == row)) return Step::Stop;
    // Columns are stored 0-based, so file column 7 becomes 6.
    piece.columns.push_back(column - 1);
    piece.rates.push_back(rate);
    ++count;
  }
  piece.sizes.push_back(count);
  return Step::Ok;
}

}  // namespace

void readArmPiece(PieceText& text, int states, ArmPiece& piece) {
  piece.reset(text);
  piece.last_row = false;
  piece.first_row = 0;
  piece.sizes.clear();
  piece.columns.clear();
  piece.rates.clear();

  // Positions are kept as offsets into the text, which may move as it grows.
  std::size_t at = static_cast<std::size_t>(text.start() - text.base());
  int last_row = 0;
  for (;;) {
    // Done ends the piece as it stands. Unreadable leaves the loop for the handling at the end.
    const piece_scan::Next next = piece_scan::nextRecord(text, at, piece);
    if (next == piece_scan::Next::Done) return;
    if (next == piece_scan::Next::Unreadable) break;

    const char* p = text.data() + at;
    const char* end = text.data() + text.size();
    const std::size_t entries = piece.rates.size();
    int row = 0;
    // The expected row is 0 until a record has been read, which accepts any first row.
    const Step step = readRecord(p, end, text.atFileEnd(), states, last_row == 0 ? 0 : last_row + 1,
                                 row, piece);
    if (step != Step::Ok) {
      // The partial record's columns and rates are dropped, so the arrays hold only whole records.
      piece.columns.resize(entries);
      piece.rates.resize(entries);
      // After extending, the loop retries the same record from the unchanged `at`. Pointers are
      // rebuilt because the data may have moved.
      if (step == Step::More && text.extend()) continue;
      piece.stopped = true;
      return;
    }
    if (last_row == 0) piece.first_row = row;
    last_row = row;
    at = static_cast<std::size_t>(p - text.data());
    // parse_end is the file offset just past the last whole record.
    piece.parse_end = text.base() + static_cast<long long>(at);
    if (row == states) {
      piece.last_row = true;
      return;
    }
  }
  // The text could not be read on: the piece stops where it stood.
  if (piece.first_token < 0) return;
  piece.stopped = true;
}
