#include "runctl/RunMemoryEstimate.h"

#include <algorithm>
#include <cstdint>

#include "runctl/LargeBlocks.h"
#include "solver/ClosedClasses.h"
#include "statespace/BlockBuffer.h"
#include "statespace/LoadPieces.h"
#include "statespace/StorageFootprint.h"

namespace {

namespace fp = storage_footprint;

// What the parts leave out: the allocator's own use, the sampling of the
// entries, the tables of distinct rates and pairs, wider codes of variables
// with many values and the evaluation's tables. Measured on the generated
// and real chains of a million states and more, peaks lie up to 12 % above
// the sum of the parts and at most 2 % below it (docs/memory.md); this
// factor puts every such run above its peak, by 4 to 19 %.
constexpr double kMargin = 1.16;

// The solution vector and the inverted diagonal; Jacobi's accumulator.
constexpr double kVectorBytes = sizeof(double);

// The closed-class check searches the stored columns in place: a mark and a
// queue slot per state. Only a chain that neither of its two searches
// settles has its predecessor lists copied (4 bytes a transition, 8 a state)
// for the component search, which the estimate leaves out with that search.
constexpr double kSearchBytesPerState = sizeof(char) + sizeof(int);

// A per-state array is one block, which the allocator may round up to whole
// huge pages: up to an eighth more, at most one huge page. On chains of a few
// million states that was 1 to 4 % of the peak.
double placed(double bytes) {
  if (!(bytes < 0x1p62)) return bytes;
  return static_cast<double>(large_blocks::placedBytes(static_cast<std::size_t>(bytes)));
}

}  // namespace

MemoryEstimate estimateSequentialRun(const ChainShape& shape, const RunSettings& settings) {
  const double n = static_cast<double>(shape.states);
  const double e = shape.entries;
  const double pvs = static_cast<double>(shape.variables);
  // Held from the load to the end of the run, in the compact forms: rates
  // as codes, each PV's states as 1-byte codes. A chain of more distinct
  // rates than codes, or a PV of more than 256 distinct pairs, takes more
  // (up to 12 bytes per entry, 16 per state and PV), but that is not known
  // before the files are read, and the estimate errs on the side of running.
  // The tables of distinct values are small beside these and not counted.
  // The lines' starts and sizes are two arrays; the entries lie in chunks.
  const double lines = placed(sizeof(std::uint32_t) * n) + placed(sizeof(int) * n);
  static_assert(fp::kBytesPerLine == sizeof(std::uint32_t) + sizeof(int));
  const double storage = lines + fp::kBytesPerCodedEntry * e +
                         pvs * placed(fp::kBytesPerStateByteCoded * n);
  const double vector = placed(kVectorBytes * n);
  const double vectors = (settings.jacobi ? 3 : 2) * vector;
  MemoryEstimate estimate;
  // The .arm and .var files are read at once, each through a block buffer
  // that grows to the file's size up to one block.
  const double block = static_cast<double>(BlockBuffer::kBlockSize);
  const double buffers = std::min(block, static_cast<double>(shape.arm_bytes)) +
                         std::min(block, static_cast<double>(shape.var_bytes));
  // With several threads both files are read in pieces: each thread's
  // scratch holds a few pieces, never more than the files' worth.
  const double pieces =
      settings.threads > 1
          ? std::min(static_cast<double>(settings.threads) * load_pieces::kScratchPiecesPerWorker *
                         static_cast<double>(load_pieces::kDefaultBytes),
                     3.0 * static_cast<double>(shape.arm_bytes + shape.var_bytes))
          : 0.0;
  estimate.load =
      storage + std::min(fp::kLoadScratchBytes, fp::kBytesPerDoubleEntry * e) + buffers + pieces;
  // The switch of orientation takes less: the storage and one count per state.
  estimate.load = std::max(estimate.load, storage + fp::kSwitchBytesPerState * n);
  estimate.check = storage + vectors + kSearchBytesPerState * n;
  // The error estimate keeps the iterate while it measures one more sweep.
  estimate.iterate = storage + vectors + vector;
  // The evaluation keeps a table of each PV's distinct values, not a copy
  // per state: on real models that is small, so it is not counted (a PV
  // with millions of distinct values is the exception the estimate misses).
  estimate.evaluate = storage + vectors;
  // The export's residual sums the inflow and the outflow of every state.
  if (settings.residual) estimate.residual = storage + vectors + 2 * vector;
  estimate.peak =
      kMargin * (kProcessBaseBytes + std::max({estimate.load, estimate.check, estimate.iterate,
                                               estimate.evaluate, estimate.residual}));
  return estimate;
}

MemoryEstimate estimateDistributedRank(const ChainShape& shape, int processes,
                                       const DistributedSettings& settings) {
  const double share = 1.0 / std::max(processes, 1);
  const double s = static_cast<double>(shape.states) * share;
  const double e = shape.entries * share;
  const double pvs = static_cast<double>(shape.variables);
  // The band's rows as parsed (column, rate, grown by doubling: old and new
  // arrays side by side while they are copied) and the assembled matrix
  // (value and index per entry, the diagonal included; row offsets).
  const double parsed = 2 * (sizeof(int) + sizeof(double)) * e + sizeof(std::int64_t) * s;
  const double matrix = (sizeof(int) + sizeof(double)) * (e + s) + sizeof(int) * s;
  // Rewards (one sum per state and PV), the method's four vectors and the
  // values of other bands; the evaluation's table of distinct values is
  // small and not counted, as in the sequential estimate.
  const double rewards = sizeof(double) * pvs * s;
  const double vectors = 5 * sizeof(double) * s;

  const bool krylov = settings.krylov_vectors > 0;
  // A Krylov method's preconditioner factors the band's diagonal block
  // (at most as many entries as the band), and the method keeps its work
  // vectors: GMRES one per step of a restart cycle.
  const double solver =
      krylov ? matrix + static_cast<double>(settings.krylov_vectors) * sizeof(double) * s : 0;
  // The residual of -x is measured on the matrix as loaded: a Krylov
  // method changes the band's copy, so the loaded one is kept beside it
  // through the solve. The inflow of every state is one more vector.
  const double kept = settings.residual && krylov ? matrix : 0;

  MemoryEstimate estimate;
  estimate.load = parsed + matrix;
  estimate.check = matrix + rewards + vectors;
  estimate.iterate = estimate.check + solver + kept;
  estimate.evaluate = rewards + vectors;
  if (settings.residual) estimate.residual = estimate.check + kept + sizeof(double) * s;
  estimate.peak = kDistributedProcessBaseBytes +
                  std::max({estimate.load, estimate.check, estimate.iterate, estimate.evaluate,
                            estimate.residual});
  return estimate;
}
