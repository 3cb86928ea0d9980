// Rank 0's view of the state space for the PV type file: the PV names and
// the number of states, without any matrix or reward values (those stay
// distributed). It lets the shared PV type reader check the file against the
// names and keep the type codes and time points; every traversal is refused
// with AccessException, since nothing here can serve one.
#pragma once

#include <string>
#include <vector>

#include "statespace/BaseStateLevel.h"

class PVNameLevel : public BaseStateLevel {
 public:
  PVNameLevel(int states, int initial_state, std::vector<std::string> names);

  int getNumberOfStates() override { return states; }
  int getInitialState() override { return initial_state; }
  int getNumberOfPVs() override { return static_cast<int>(names.size()); }
  const char* getPVName(int pv) override { return names[static_cast<std::size_t>(pv)].c_str(); }

  void getAllEdges(EdgeBaseContainer*) override { refuse(); }
  void allocateAllEdgesContainer(EdgeBaseContainer*&) override { refuse(); }
  void deallocateAllEdgesContainer(EdgeBaseContainer*) override {}
  void allocateAllEdgesIterator(EdgeBaseIterator*&) override { refuse(); }
  void deallocateAllEdgesIterator(EdgeBaseIterator*) override {}
  void getRow(int, EdgeBaseContainer*) override { refuse(); }
  void allocateRowContainer(EdgeBaseContainer*&) override { refuse(); }
  void deallocateRowContainer(EdgeBaseContainer*) override {}
  void allocateRowIterator(EdgeBaseIterator*&) override { refuse(); }
  void deallocateRowIterator(EdgeBaseIterator*) override {}
  void getColumn(int, EdgeBaseContainer*) override { refuse(); }
  void allocateColumnContainer(EdgeBaseContainer*&) override { refuse(); }
  void deallocateColumnContainer(EdgeBaseContainer*) override {}
  void allocateColumnIterator(EdgeBaseIterator*&) override { refuse(); }
  void deallocateColumnIterator(EdgeBaseIterator*) override {}
  void getRowPartition(Partition&) override { refuse(); }
  void getColPartition(Partition&) override { refuse(); }
  void getSubMatrixPartition(Partition&, Partition&) override { refuse(); }
  void getSubMatrix(int, int, int, int, EdgeBaseContainer*) override { refuse(); }
  void allocateSubMatrixContainer(EdgeBaseContainer*&) override { refuse(); }
  void deallocateSubMatrixContainer(EdgeBaseContainer*) override {}
  void allocateSubMatrixIterator(EdgeBaseIterator*&) override { refuse(); }
  void deallocateSubMatrixIterator(EdgeBaseIterator*) override {}
  void getPV(PVBaseContainer*, int) override { refuse(); }
  void allocatePVContainer(PVBaseContainer*&) override { refuse(); }
  void deallocatePVContainer(PVBaseContainer*) override {}
  void allocatePVIterator(PVBaseIterator*&) override { refuse(); }
  void deallocatePVIterator(PVBaseIterator*) override {}

  // Whether PV `pv` is a steady-state variable (type code 3); a PV the type
  // file did not describe is not.
  bool isSteadyState(int pv) const;

 private:
  [[noreturn]] static void refuse() { throw AccessException(); }

  int states;
  int initial_state;
  std::vector<std::string> names;
};
