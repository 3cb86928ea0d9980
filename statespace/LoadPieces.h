// How the state-space files are cut for loading on several threads: the
// nominal size of a piece and the number of workers. The run takes the
// defaults (a few MiB, workerThreadCount()); tests set tiny pieces and more
// workers than the machine has cores, so that every boundary case lands
// between pieces and the pieces finish in every order.
#pragma once

#include <cstddef>

namespace load_pieces {

// Scratch memory per worker is about kPiecesPerWorker pieces of text plus
// their parsed form (up to twice the text).
inline constexpr std::size_t kDefaultBytes = std::size_t{4} << 20;
inline constexpr int kPiecesPerWorker = 3;

std::size_t pieceBytes();
int workers();

// 0 restores the default.
void setForTesting(std::size_t bytes, int workers);

}  // namespace load_pieces
