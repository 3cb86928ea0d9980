// The records of one piece of the PV value file (".var"), read on the
// assumption that the piece's first token starts a record (or, in the first
// piece, that the header's last token gave the first record's state): every
// record whose first token lies before the piece's stop, read past the stop
// to finish the last one. They are stored only if the piece joins the
// pieces before it; see FlatPiecewiseLoad.cpp.
#pragma once

#include <vector>

#include "statespace/PieceText.h"

struct VarPiece {
  long long bytes = 0;         // bytes between the piece's start and stop
  long long first_token = -1;  // offset of its first token; -1: the piece could not be read
  long long parse_end = -1;    // offset of the token after its last record (or the file's end)
  bool stopped = false;        // a record at parse_end could not be read: the single reader decides
  std::vector<int> states;     // 1-based state of each record
  // Per record, for each PV, the two numbers in the order of the file.
  std::vector<double> values;
};

// Reads the records of `text` (read already) for `pv_count` PVs and
// `states` states into `piece`. `known_state` > -1: the first record's
// state number, already read; the text then starts with its values.
void readVarPiece(PieceText& text, int states, int pv_count, int known_state, VarPiece& piece);
