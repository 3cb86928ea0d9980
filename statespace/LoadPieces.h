// How the state-space files are cut for loading on several threads: the
// nominal size of a piece and the number of workers. The run takes the
// defaults (a few MiB, workerThreadCount()); tests set tiny pieces and more
// workers than the machine has cores, so that every boundary case lands
// between pieces and the pieces finish in every order.
#pragma once

#include <cstddef>

namespace load_pieces {

// Each worker reads one piece's text at a time, and up to kPiecesPerWorker
// pieces per worker wait, parsed, for the pieces before them; parsed, a
// piece takes about twice its text (8 bytes per number, text of a few
// bytes per number): scratch memory of about kScratchPiecesPerWorker pieces
// per worker.
inline constexpr std::size_t kDefaultBytes = std::size_t{1} << 20;
inline constexpr int kPiecesPerWorker = 3;
inline constexpr int kScratchPiecesPerWorker = 1 + 2 * kPiecesPerWorker;

std::size_t pieceBytes();
int workers();

// 0 restores the default.
void setForTesting(std::size_t bytes, int workers);

}  // namespace load_pieces
