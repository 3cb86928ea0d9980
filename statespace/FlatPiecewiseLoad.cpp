// Loading the state-space and PV value files on every worker thread. After
// the two headers (read as the single reader reads them), each file's record
// area is cut into pieces at line starts (PieceText.h); the pieces of both
// files go on one queue that the workers serve, so that the two files share
// the cores. A worker reads a piece on the assumption that it starts at a
// record (ArmPiece.h, VarPiece.h); the pieces of a file are then stored
// strictly in file order, by whichever worker finishes the piece that is
// next, through the single reader's own storing steps (RowAppender.h,
// PVRecordSink.h). A piece is stored only when it joins: its first token is
// where the reading of the pieces before it ended and, in the .arm file, its
// first row is the next one. By induction the stored data is what the
// single reader stores. A piece that does not join, or that stopped at
// something it could not read, hands the rest of its file to the single
// reader, started where the last stored record ended: that reader reads
// records that span lines, and it ends the run with exactly the message and
// position it gives when it reads the whole file. As with one reader, a
// fault of the .var file is reported only when the .arm file is good.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "report/RunProgress.h"
#include "statespace/ArmFileReader.h"
#include "statespace/ArmPiece.h"
#include "statespace/FlatStateLevel.h"
#include "statespace/InputPosition.h"
#include "statespace/LoadPieces.h"
#include "statespace/LoadFailure.h"
#include "statespace/PVRecordSink.h"
#include "statespace/PieceText.h"
#include "statespace/RowAppender.h"
#include "statespace/TokenReader.h"
#include "statespace/VarPiece.h"
#include "statespace/VarRecordRules.h"

namespace {

class FileHandle {
 public:
  explicit FileHandle(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  const int fd;
};

// The slots of pieces in flight, shared by both files.
class Slots {
 public:
  explicit Slots(int limit) : limit_(limit) {}

  // Waits for a free slot and takes the next task; false when there is none
  // left or the load stops.
  bool take(std::size_t task_count, std::size_t& task) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return stop_ || next_ == task_count || used_ < limit_; });
    if (stop_ || next_ == task_count) return false;
    task = next_++;
    ++used_;
    return true;
  }
  void release(int count = 1) {
    if (count == 0) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      used_ -= count;
    }
    room_.notify_all();
  }
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable room_;
  std::size_t next_ = 0;
  int used_ = 0;
  const int limit_;
  bool stop_ = false;
};

// What storing a piece leaves to do.
enum class After { NextPiece, Nothing, SingleReader };

// One file's pieces on their way to the storage. `store` stores a piece
// that joins and says what comes next; `rest` has the single reader read
// the rest of the file.
template <class Piece>
class PieceFile {
 public:
  // The progress line has had the bytes before `counted` already.
  PieceFile(int fd, long long file_size, long long area_start, std::size_t piece_bytes,
            long long counted)
      : fd_(fd),
        file_size_(file_size),
        area_start_(area_start),
        piece_bytes_(piece_bytes),
        counted_(counted) {
    const long long area = std::max<long long>(0, file_size - area_start);
    const long long bytes = static_cast<long long>(piece_bytes);
    piece_count_ = static_cast<int>(std::max<long long>(1, (area + bytes - 1) / bytes));
  }

  int pieceCount() const { return piece_count_; }
  bool closed() const { return closed_.load(std::memory_order_acquire); }
  std::exception_ptr failure() const { return failure_; }

  // Reads piece k with `read` (PieceText, Piece&) and stores what can be
  // stored; returns false when the file failed.
  template <class Read, class Store, class Rest>
  bool run(int k, PieceText& text, Slots& slots, const Read& read, const Store& store,
           const Rest& rest) {
    if (closed()) {
      slots.release();
      return true;
    }
    std::unique_ptr<Piece> piece = spare();
    const long long from = area_start_ + static_cast<long long>(piece_bytes_) * k;
    const long long to = k + 1 == piece_count_ ? file_size_ : from + static_cast<long long>(piece_bytes_);
    if (text.read(fd_, file_size_, area_start_, from, to)) {
      read(text, *piece);
    } else {
      *piece = Piece{};  // unusable: it never joins
    }
    runProgress().addBytesRead(std::max<long long>(0, to - std::max(from, counted_)));
    return deliver(k, std::move(piece), slots, store, rest);
  }

 private:
  template <class Store, class Rest>
  bool deliver(int k, std::unique_ptr<Piece> piece, Slots& slots, const Store& store,
               const Rest& rest) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed()) {
        spares_.push_back(std::move(piece));
        slots.release();
        return true;
      }
      done_[k] = std::move(piece);
      if (storing_) return true;
      storing_ = true;
    }
    for (;;) {
      std::unique_ptr<Piece> next;
      int index;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = done_.find(next_);
        if (closed() || it == done_.end()) {
          storing_ = false;
          return true;
        }
        next = std::move(it->second);
        done_.erase(it);
        index = next_++;
      }
      After after;
      try {
        after = store(*next, index + 1 == piece_count_);
      } catch (...) {
        failure_ = std::current_exception();
        close(slots);
        return false;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        spares_.push_back(std::move(next));
      }
      slots.release();
      if (after == After::NextPiece) continue;
      // The pieces still to come are of no use now: they are dropped
      // before the single reader starts, so that the other file's pieces
      // get the slots meanwhile.
      close(slots);
      if (after == After::Nothing) return true;
      try {
        rest();
      } catch (...) {
        failure_ = std::current_exception();
        return false;
      }
      return true;
    }
  }

  // Nothing more is stored: the pieces waiting are dropped.
  void close(Slots& slots) {
    int dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_.store(true, std::memory_order_release);
      dropped = static_cast<int>(done_.size());
      for (auto& entry : done_) spares_.push_back(std::move(entry.second));
      done_.clear();
      storing_ = false;
    }
    slots.release(dropped);
  }

  std::unique_ptr<Piece> spare() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.empty()) return std::make_unique<Piece>();
    std::unique_ptr<Piece> piece = std::move(spares_.back());
    spares_.pop_back();
    return piece;
  }

  const int fd_;
  const long long file_size_;
  const long long area_start_;
  const std::size_t piece_bytes_;
  const long long counted_;
  int piece_count_ = 1;

  std::mutex mutex_;
  std::map<int, std::unique_ptr<Piece>> done_;  // read, waiting for the pieces before them
  std::vector<std::unique_ptr<Piece>> spares_;  // to be reused, with their capacity
  int next_ = 0;          // the next piece to store
  bool storing_ = false;  // a worker is storing pieces
  std::atomic<bool> closed_{false};
  std::exception_ptr failure_;  // written by the one worker storing, read after the join
};

struct Task {
  bool arm;
  int index;
};

// The pieces of both files in one queue, each file's in order, the two
// interleaved by their position in their file so that both advance alike.
std::vector<Task> interleave(int arm_pieces, int var_pieces) {
  std::vector<Task> tasks;
  tasks.reserve(static_cast<std::size_t>(arm_pieces + var_pieces));
  int a = 0;
  int v = 0;
  while (a < arm_pieces || v < var_pieces) {
    // Compare (a + 0.5) / arm_pieces with (v + 0.5) / var_pieces exactly.
    const bool take_arm =
        v == var_pieces ||
        (a < arm_pieces && (2LL * a + 1) * var_pieces <= (2LL * v + 1) * arm_pieces);
    if (take_arm) {
      tasks.push_back({true, a++});
    } else {
      tasks.push_back({false, v++});
    }
  }
  return tasks;
}

}  // namespace

void FlatStateLevel::loadPiecewise() {
  const std::string arm_path = base_name + ".arm";
  const std::string var_path = base_name + ".var";
  ArmFileReader arm;
  const int line_capacity = openMatrix(arm);
  RowAppender rows(line_storage, rates, major_size.get(), rowScratchRoom(arm.fileSize()));
  const int n = state_count;
  const long long arm_records = arm.offset();
  // The header's last number must end where its token does (otherwise the
  // first record would start inside a token), and the file must be able to
  // hold the rows; if not, the single reader reads it, and finds the fault.
  const bool arm_pieces = line_capacity == n && arm.atTokenBoundary();
  FileHandle arm_fd(arm_path);
  if (!arm_pieces || arm_fd.fd < 0) {
    readRows(arm, rows, line_capacity);
    rows.finish();
    loadPVValues();
    return;
  }

  // The .var header; its faults count only if the .arm file is good.
  TokenReader var;
  std::exception_ptr var_failure;
  int first_state = -1;
  long long var_token = 0;  // where the header's last token starts
  try {
    first_state = readPVHeader(var, var_token);
  } catch (...) {
    var_failure = std::current_exception();
  }
  PVRecordSink sink(pv_values, n);
  const long long var_records = var_failure ? 0 : var.offset();
  const long long var_size = var_failure || first_state < 0 ? var_records : var.fileSize();
  FileHandle var_fd(var_path);

  const std::size_t piece_bytes = load_pieces::pieceBytes();
  PieceFile<ArmPiece> arm_file(arm_fd.fd, arm.fileSize(), arm_records, piece_bytes,
                               arm.readUpTo());
  PieceFile<VarPiece> var_file(var_fd.fd, var_size, var_records, piece_bytes,
                               var_failure ? 0 : var.readUpTo());
  const bool var_pieces = !var_failure && first_state > -1;
  const std::vector<Task> tasks =
      interleave(arm_file.pieceCount(), var_pieces ? var_file.pieceCount() : 0);

  // Where the stored records of each file end, and what the next .var
  // record's state is when it was read already (the header's last token).
  long long arm_resume = arm_records;
  bool first_arm_piece = true;
  long long var_resume = var_records;
  int var_known = first_state;

  auto armRest = [&] {
    ArmFileReader rest;
    if (!rest.openAt(arm_path.c_str(), arm_resume)) {
      failLoad(LoadFailure::ArmCorrupt, {}, positionLine(arm_path, arm_rules::kUnreadable));
    }
    readRows(rest, rows, n);
  };
  auto storeArm = [&](const ArmPiece& piece, bool last) {
    // The first piece starts where the header ended, before the white
    // space that its first token follows.
    const bool at_resume = piece.first_token >= 0 && (piece.first_token == arm_resume ||
                                                      (first_arm_piece && arm_resume == arm_records));
    first_arm_piece = false;
    const bool joins =
        at_resume && (piece.rowCount() == 0 || piece.first_row == rows.nextRow() + 1);
    if (joins) {
      std::size_t entry = 0;
      for (const int size : piece.sizes) {
        rows.add(piece.columns.data() + entry, piece.rates.data() + entry,
                 static_cast<std::size_t>(size));
        entry += static_cast<std::size_t>(size);
        rows.endRow();
      }
      arm_resume = piece.parse_end;
      if (piece.last_row) return After::Nothing;
      if (!piece.stopped && !last) return After::NextPiece;
    }
    return After::SingleReader;
  };
  auto varRest = [&] {
    // Before the first record is stored the reader starts at the header's
    // last token, which gave its state, so that a position line there
    // names that token whole.
    TokenReader rest;
    const long long from = var_known > -1 ? var_token : var_resume;
    std::string token;
    if (!rest.openAt(var_path.c_str(), from) || (var_known > -1 && !rest.readToken(token))) {
      failLoad(LoadFailure::VarCorrupt, {}, positionLine(var_path, var_rules::kUnreadable));
    }
    readPVRecords(rest, var_known, sink);
  };
  auto storeVar = [&](const VarPiece& piece, bool last) {
    if (piece.first_token >= 0 && piece.first_token == var_resume) {
      sink.store(piece);
      if (!piece.states.empty()) var_known = -1;
      var_resume = piece.parse_end;
      if (!piece.stopped) return last ? After::Nothing : After::NextPiece;
    }
    return After::SingleReader;
  };
  auto readArm = [n](PieceText& text, ArmPiece& piece) { readArmPiece(text, n, piece); };
  auto readVar = [&](PieceText& text, VarPiece& piece) {
    // Only the first piece starts inside the first record.
    const bool first = text.start() == var_records;
    readVarPiece(text, n, pv_count, first ? first_state : -1, piece);
  };

  // Pieces read but not yet stored: enough that a worker rarely waits for
  // the piece before its own, few enough that the scratch memory stays small.
  const int threads = std::max(1, load_pieces::workers());
  Slots slots(load_pieces::kPiecesPerWorker * threads);
  std::exception_ptr worker_failure;
  std::mutex worker_failure_mutex;
  auto work = [&] {
    PieceText text;
    try {
      std::size_t t;
      while (slots.take(tasks.size(), t)) {
        const Task task = tasks[t];
        if (task.arm) {
          if (!arm_file.run(task.index, text, slots, readArm, storeArm, armRest)) slots.stop();
        } else {
          var_file.run(task.index, text, slots, readVar, storeVar, varRest);
        }
      }
    } catch (...) {
      // Out of memory while reading a piece: the load ends as it would.
      std::lock_guard<std::mutex> lock(worker_failure_mutex);
      if (!worker_failure) worker_failure = std::current_exception();
      slots.stop();
    }
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: fewer workers do it all
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();

  if (arm_file.failure()) std::rethrow_exception(arm_file.failure());
  if (worker_failure) std::rethrow_exception(worker_failure);
  if (var_failure) std::rethrow_exception(var_failure);
  if (var_file.failure()) std::rethrow_exception(var_file.failure());
  rows.finish();
  sink.finish();
}
