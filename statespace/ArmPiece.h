// The row records of one piece of the state-space file (".arm"), read on
// the assumption that the piece's first token starts a row record: every
// record whose first token lies before the piece's stop, read past the stop
// to finish the last one. The records become the stored rows only if the
// piece joins the pieces before it (its first token is where their reading
// ended, its first row the next one expected); see FlatPiecewiseLoad.cpp.
#pragma once

#include <vector>

#include "statespace/PieceText.h"

struct ArmPiece {
  long long bytes = 0;         // bytes between the piece's start and stop
  long long first_token = -1;  // offset of its first token; -1: the piece could not be read
  long long parse_end = -1;    // offset of the token after its last record (or the file's end)
  bool stopped = false;        // a record at parse_end could not be read: the single reader decides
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
