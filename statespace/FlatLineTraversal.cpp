// Creating and destroying the containers and iterators of the row, column
// and all-entries walks. The walks themselves are inline in
// FlatLineTraversal.h; pointing the containers switches the orientation
// (OrientationSwitch.cpp).
#include "statespace/FlatLineTraversal.h"

void FlatStateLevel::allocateAllEdgesContainer(EdgeBaseContainer*& c) { c = new allEdges; }
void FlatStateLevel::deallocateAllEdgesContainer(EdgeBaseContainer* c) { delete c; }
void FlatStateLevel::allocateAllEdgesIterator(EdgeBaseIterator*& it) { it = new allEdgesIterator; }
void FlatStateLevel::deallocateAllEdgesIterator(EdgeBaseIterator* it) { delete it; }

void FlatStateLevel::allocateRowContainer(EdgeBaseContainer*& c) { c = new row; }
void FlatStateLevel::deallocateRowContainer(EdgeBaseContainer* c) { delete c; }
void FlatStateLevel::allocateRowIterator(EdgeBaseIterator*& it) { it = new rowIterator; }
void FlatStateLevel::deallocateRowIterator(EdgeBaseIterator* it) { delete it; }

void FlatStateLevel::allocateColumnContainer(EdgeBaseContainer*& c) { c = new column; }
void FlatStateLevel::deallocateColumnContainer(EdgeBaseContainer* c) { delete c; }
void FlatStateLevel::allocateColumnIterator(EdgeBaseIterator*& it) { it = new columnIterator; }
void FlatStateLevel::deallocateColumnIterator(EdgeBaseIterator* it) { delete it; }
