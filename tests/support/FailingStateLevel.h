// A state level whose every operation fails with a std::logic_error naming
// the operation. A fake state level derives from it and overrides only what
// its test serves; a code path that asks for anything else then fails loudly
// with the name of what it asked for instead of reading an unset value.
#pragma once

#include <string>

#include "statespace/BaseStateLevel.h"

namespace testsupport {

// Every override calls fail and so throws; even the value-returning overrides need no return
// statement, because fail is declared [[noreturn]].
class FailingStateLevel : public BaseStateLevel {
 public:
  int getNumberOfStates() override { fail("getNumberOfStates"); }
  int getInitialState() override { fail("getInitialState"); }
  int getNumberOfPVs() override { fail("getNumberOfPVs"); }
  const char* getPVName(int) override { fail("getPVName"); }

  void getAllEdges(EdgeBaseContainer*) override { fail("getAllEdges"); }
  void allocateAllEdgesContainer(EdgeBaseContainer*&) override { fail("allocateAllEdgesContainer"); }
  // Handing back fails as well, so a fake that serves an allocate must also serve the matching
  // deallocate, or freeing what it handed out throws.
  void deallocateAllEdgesContainer(EdgeBaseContainer*) override {
    fail("deallocateAllEdgesContainer");
  }
  void allocateAllEdgesIterator(EdgeBaseIterator*&) override { fail("allocateAllEdgesIterator"); }
  void deallocateAllEdgesIterator(EdgeBaseIterator*) override { fail("deallocateAllEdgesIterator"); }

  void getRow(int, EdgeBaseContainer*) override { fail("getRow"); }
  void allocateRowContainer(EdgeBaseContainer*&) override { fail("allocateRowContainer"); }
  void deallocateRowContainer(EdgeBaseContainer*) override { fail("deallocateRowContainer"); }
  void allocateRowIterator(EdgeBaseIterator*&) override { fail("allocateRowIterator"); }
  void deallocateRowIterator(EdgeBaseIterator*) override { fail("deallocateRowIterator"); }

  void getColumn(int, EdgeBaseContainer*) override { fail("getColumn"); }
  void allocateColumnContainer(EdgeBaseContainer*&) override { fail("allocateColumnContainer"); }
  void deallocateColumnContainer(EdgeBaseContainer*) override { fail("deallocateColumnContainer"); }
  void allocateColumnIterator(EdgeBaseIterator*&) override { fail("allocateColumnIterator"); }
  void deallocateColumnIterator(EdgeBaseIterator*) override { fail("deallocateColumnIterator"); }

  // Partition queries fail too, so a fake built only for line access stops a solver that asks for
  // partitions at once, with the name of the query.
  void getRowPartition(Partition&) override { fail("getRowPartition"); }
  void getColPartition(Partition&) override { fail("getColPartition"); }
  void getSubMatrixPartition(Partition&, Partition&) override { fail("getSubMatrixPartition"); }
  void getSubMatrix(int, int, int, int, EdgeBaseContainer*) override { fail("getSubMatrix"); }
  void allocateSubMatrixContainer(EdgeBaseContainer*&) override { fail("allocateSubMatrixContainer"); }
  void deallocateSubMatrixContainer(EdgeBaseContainer*) override {
    fail("deallocateSubMatrixContainer");
  }
  void allocateSubMatrixIterator(EdgeBaseIterator*&) override { fail("allocateSubMatrixIterator"); }
  void deallocateSubMatrixIterator(EdgeBaseIterator*) override {
    fail("deallocateSubMatrixIterator");
  }

  // getPV takes the container first and the variable index second, the reverse of getRow's
  // index-then-container order.
  void getPV(PVBaseContainer*, int) override { fail("getPV"); }
  void allocatePVContainer(PVBaseContainer*&) override { fail("allocatePVContainer"); }
  void deallocatePVContainer(PVBaseContainer*) override { fail("deallocatePVContainer"); }
  void allocatePVIterator(PVBaseIterator*&) override { fail("allocatePVIterator"); }
  void deallocatePVIterator(PVBaseIterator*) override { fail("deallocatePVIterator"); }

 protected:
  // Protected and static so that derived fakes can also call it for cases they refuse; the message
  // is the operation name followed by a fixed phrase.
  [[noreturn]] static void fail(const char* operation);
};

}  // namespace testsupport
