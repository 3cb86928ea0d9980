// The records of one piece of the PV value file (".var"), read on the
// assumption that the piece's first token starts a record (or, in the first
// piece, that the header's last token gave the first record's state): every
// record whose first token lies before the piece's stop, read past the stop
// to finish the last one. They are stored only if the piece joins the
// pieces before it; see FlatPiecewiseLoad.cpp.
//
// Each PV's pairs are kept as indices into the piece's own table of that
// PV's distinct pairs, in their order of first appearance in the piece, so
// that storing the piece looks up each distinct pair once rather than every
// state's; a piece with more distinct pairs of one PV than the table holds
// keeps the pairs themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "statespace/BaseStateLevel.h"
#include "statespace/CodeTable.h"
#include "statespace/PieceScan.h"

struct VarPiece : piece_scan::PieceBounds {
  std::vector<int> states;     // 1-based state of each record
  // The pairs: when `indexed`, record r's pair of PV j is
  // tables[j].values()[indices[r * pv_count + j]]; otherwise it is
  // pairs[r * pv_count + j].
  bool indexed = true;
  std::vector<CodeTable<PVPair>> tables;
  std::vector<std::uint16_t> indices;
  std::vector<PVPair> pairs;

  const PVPair& pair(std::size_t record, int pv_count, int j) const {
    const std::size_t k = record * static_cast<std::size_t>(pv_count) + static_cast<std::size_t>(j);
    return indexed ? tables[static_cast<std::size_t>(j)].values()[indices[k]] : pairs[k];
  }
};

// Reads the records of `text` (read already) for `pv_count` PVs and
// `states` states into `piece`. `known_state` > -1: the first record's
// state number, already read; the text then starts with its values.
void readVarPiece(PieceText& text, int states, int pv_count, int known_state, VarPiece& piece);
