// The state level over the flat state-space files: the generator matrix held
// by major lines (rows or columns, see `orientation`) in exact-size arrays,
// or after the block build as a grid of blocks, and the PV names and
// per-state reward values. Rates and reward pairs are kept as small codes
// into tables of their distinct values where those are few enough
// (LineRates.h, VariableValues.h), and read back with the same bits.
//
// The containers, iterators and edges that walk this storage are nested
// classes, declared here and defined by concept in their own headers: the
// row, column and all-entries walks (FlatLineTraversal.h, with their edges in
// FlatLineEdges.h), the PV walk (FlatPVTraversal.h) and block access
// (FlatBlockAccess.h). Include the one whose classes you name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "statespace/BaseStateLevel.h"
#include "statespace/FlatLineRuns.h"
#include "statespace/LineRates.h"
#include "statespace/LineStorage.h"
#include "statespace/VariableValues.h"

class ArmFileReader;
class PVRecordSink;
class RowAppender;
class TokenReader;

// What the major lines of the storage are at present.
enum TOrientation { ROW_ORIENTED = 0, COLUMN_ORIENTED = 1 };

class FlatStateLevel : public BaseStateLevel {
 public:
  // Row, column and all-entries walks over the per-line storage.
  class RowOrientedEdge;
  class ColumnOrientedEdge;
  class OrderlessEdge;
  class rowIterator;
  class columnIterator;
  class allEdgesIterator;
  class row;
  class column;
  class allEdges;

  // The walk over one PV's per-state values.
  class PVIterator;
  class PV;

  // Block access: one block of the block storage, and a range walked
  // directly in the per-line storage, from which the blocks are built.
  class SubMatrix;
  class SubMatrixEdge;
  class SubMatrixIterator;
  class SubMatrixAux;
  class SubMatrixAuxEdge;
  class SubMatrixAuxIterator;

  // Loads `base` + ".arm", ".var" and ".pvtype"; a ".det" file, or a
  // failure with the first three files, ends the run with status 1.
  explicit FlatStateLevel(const std::string& base);
  // A chain held in memory, without files or reward variables, stored by
  // columns from the start so that it never needs the .arm file: column j's
  // entries come from rows[e] with rates[e], e in offsets[j] .. offsets[j + 1] - 1.
  // The solvers walk it as they walk a loaded chain.
  FlatStateLevel(int states, int initial, const std::vector<std::int64_t>& offsets,
                 const std::vector<int>& rows, const std::vector<double>& rates);
  ~FlatStateLevel() override;

  int getNumberOfStates() override { return state_count; }
  int getInitialState() override { return start_state; }
  int getNumberOfPVs() override { return pv_count; }
  const char* getPVName(int pv) override { return pv_names[pv].c_str(); }

  void getAllEdges(EdgeBaseContainer* c) override;
  void allocateAllEdgesContainer(EdgeBaseContainer*& c) override;
  void deallocateAllEdgesContainer(EdgeBaseContainer* c) override;
  void allocateAllEdgesIterator(EdgeBaseIterator*& it) override;
  void deallocateAllEdgesIterator(EdgeBaseIterator* it) override;

  void getRow(int i, EdgeBaseContainer* c) override;
  void allocateRowContainer(EdgeBaseContainer*& c) override;
  void deallocateRowContainer(EdgeBaseContainer* c) override;
  void allocateRowIterator(EdgeBaseIterator*& it) override;
  void deallocateRowIterator(EdgeBaseIterator* it) override;

  void getColumn(int j, EdgeBaseContainer* c) override;
  void allocateColumnContainer(EdgeBaseContainer*& c) override;
  void deallocateColumnContainer(EdgeBaseContainer* c) override;
  void allocateColumnIterator(EdgeBaseIterator*& it) override;
  void deallocateColumnIterator(EdgeBaseIterator* it) override;

  void getRowPartition(Partition& p) override;
  void getColPartition(Partition& p) override;
  void getSubMatrixPartition(Partition& p1, Partition& p2) override;
  void getSubMatrix(int a, int b, int c, int d, EdgeBaseContainer* sm) override;
  void allocateSubMatrixContainer(EdgeBaseContainer*& c) override;
  void deallocateSubMatrixContainer(EdgeBaseContainer* c) override;
  void allocateSubMatrixIterator(EdgeBaseIterator*& it) override;
  void deallocateSubMatrixIterator(EdgeBaseIterator* it) override;

  void getPV(PVBaseContainer* c, int pv) override;
  void allocatePVContainer(PVBaseContainer*& c) override;
  void deallocatePVContainer(PVBaseContainer* c) override;
  void allocatePVIterator(PVBaseIterator*& it) override;
  void deallocatePVIterator(PVBaseIterator* it) override;

  // Rebuilds the per-line arrays for `new_orientation` by reading the
  // ".arm" file again; never holds two copies of the matrix.
  void switch_orientation(TOrientation new_orientation);

  // The major lines as they are stored now, for a sweep that walks them
  // directly; stale after the next switch of orientation or the block build.
  FlatLineRuns lineRuns() const;

  // Replaces the per-line storage by the block storage of the partitions
  // held in major_partition and minor_partition.
  void transformDSForBlockAccess();
  void getSubMatrixAux(int a, int b, int c, int d, EdgeBaseContainer* aux);
  void allocateSubMatrixAuxContainer(EdgeBaseContainer*& c);
  void deallocateSubMatrixAuxContainer(EdgeBaseContainer* c);
  void allocateSubMatrixAuxIterator(EdgeBaseIterator*& it);
  void deallocateSubMatrixAuxIterator(EdgeBaseIterator* it);

  // ---- storage ----

  // The major_size[i] entries of major line i: their minor indices from
  // minorIndex(i), their rates from rateStart(i) (in the chain's rate form,
  // LineRates.h); `line_storage` holds them and finds each line.
  LineRates rates;
  std::unique_ptr<int[]> major_size;
  int* minorIndex(int i) const { return line_storage.minor(i); }
  RatePosition rateStart(int i) {
    if (rates.coded()) return RatePosition::ofCodes(line_storage.codes(i), rates.table().data());
    return RatePosition::ofValues(line_storage.values(i));
  }
  // Rate k of line i.
  double rate(int i, int k) const {
    if (rates.coded()) return rates.table().values()[line_storage.codes(i)[k]];
    return line_storage.values(i)[k];
  }
  std::vector<VariableValues> pv_values;  // pv_values[j].pair(s)

  // Block storage; empty until transformDSForBlockAccess. Block (f, t) of
  // major block f and minor block t has index t * F + f. A block's rates are
  // in the form of the line storage it was built from: codes into the table
  // of `rates` (block_rate_codes), or doubles (block_rates).
  Partition minor_partition{};
  Partition major_partition{};
  std::unique_ptr<std::unique_ptr<double[]>[]> block_rates;
  std::unique_ptr<std::unique_ptr<std::uint16_t[]>[]> block_rate_codes;
  std::unique_ptr<std::unique_ptr<int[]>[]> block_cols;
  std::unique_ptr<std::unique_ptr<int[]>[]> block_rows;
  std::unique_ptr<int[]> block_size;

  int state_count = 0;
  int start_state = 0;
  TOrientation orientation = ROW_ORIENTED;
  bool block_access = false;
  int pv_count = 0;
  std::vector<std::string> pv_names;
  std::string base_name;

  LineStorage line_storage;

 private:
  // Read the ".arm" file into the per-row arrays (FlatMatrixLoad.cpp) and
  // the ".var" file into pv_names and pv_values (FlatPVLoad.cpp). The
  // .arm reader calls `header_read` once state_count is known, before the
  // rows, unless the file is too short to hold that many rows; the .var
  // reader needs nothing else of the .arm file.
  void loadMatrix(const std::function<void()>& header_read);
  void loadPVValues();
  void loadMatrixAndPVValues();
  // Both files cut into pieces that every worker thread reads, stored in
  // file order (FlatPiecewiseLoad.cpp).
  void loadPiecewise();

  // The steps of the loads, shared by the single reader and the pieces.
  // openMatrix reads the .arm header and sizes the per-row arrays for as
  // many rows as the file can hold (the count it returns); readRows reads
  // the rows from the reader's position on, starting with rows.nextRow().
  int openMatrix(ArmFileReader& arm);
  static std::size_t rowScratchRoom(long long bytes);
  void readRows(ArmFileReader& arm, RowAppender& rows, int line_capacity);
  // readPVHeader reads the names and sizes pv_values; it gives the state
  // number of the first record (from the header's last token), or -1 when
  // no record follows, and where that token starts in `last_token` (an
  // offset at or before it). readPVRecords reads records from the reader's
  // position to the end of the file; `known_state` > -1 is the first
  // record's state number, read already.
  int readPVHeader(TokenReader& var, long long& last_token);
  void readPVRecords(TokenReader& var, int known_state, PVRecordSink& sink);
};
