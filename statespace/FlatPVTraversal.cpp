// Pointing a PV container at one PV, and creating and destroying the PV
// containers and iterators. The walk itself is inline in FlatPVTraversal.h.
#include "statespace/FlatPVTraversal.h"

void FlatStateLevel::getPV(PVBaseContainer* c, int pv) {
  PV* container = static_cast<PV*>(c);
  container->level = this;
  container->pv = pv;
  container->values = &pv_values[pv];
}

void FlatStateLevel::allocatePVContainer(PVBaseContainer*& c) { c = new PV; }
void FlatStateLevel::deallocatePVContainer(PVBaseContainer* c) { delete c; }
void FlatStateLevel::allocatePVIterator(PVBaseIterator*& it) { it = new PVIterator; }
void FlatStateLevel::deallocatePVIterator(PVBaseIterator* it) { delete it; }
