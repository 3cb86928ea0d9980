// The row records of one piece of the state-space file (".arm"), read on
// the assumption that the piece's first token starts a row record: every
// record whose first token lies before the piece's stop, read past the stop
// to finish the last one. The records become the stored rows only if the
// piece joins the pieces before it (its first token is where their reading
// ended, its first row the next one expected); see FlatPiecewiseLoad.cpp.
#pragma once

#include <vector>

#include "statespace/PieceScan.h"

struct ArmPiece : piece_scan::PieceBounds {
  bool last_row = false;       // its last record is row n: nothing after it is read
  int first_row = 0;           // row number of its first record; 0: no record
  std::vector<int> sizes;      // entries of each record
  std::vector<int> columns;    // 0-based
  std::vector<double> rates;

  int rowCount() const { return static_cast<int>(sizes.size()); }
};

// Reads the records of `text` (read already) of a chain of `states` states
// into `piece`.
void readArmPiece(PieceText& text, int states, ArmPiece& piece);
