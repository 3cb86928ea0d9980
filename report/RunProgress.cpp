/*
 * Keeps the run's phase timings and draws one status line on a terminal descriptor, rewritten in
 * place. The run's threads store their counters into atomics. drawLocked turns them into a
 * ProgressSnapshot, formats it with lineText and writes it; it runs under the mutex, called by the
 * ticker thread, redraw, enter, expectBytes and the first or due iteration and variable reports.
 * Each drawing also prepares, in one of two fixed buffers, the line that endOnSignal writes if a
 * signal ends the run, and the busy and ending flags keep that handler and a drawer from writing
 * at once. Nothing is drawn before showOn gives a descriptor, and finish stops the ticker before
 * erasing.
 */
#include "report/RunProgress.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

#include "report/TerminalRow.h"

namespace {

// The elapsed time is shown in tenths: four drawings a second keep it
// moving visibly without flooding a slow terminal.
constexpr std::chrono::milliseconds kRedrawInterval{250};
// A carriage return, then the terminal control sequence that clears to the end of the row, so a
// shorter line leaves none of a longer one behind.
constexpr const char kErase[] = "\r\033[K";
constexpr const char kInterrupted[] = "interrupted";
// Its 13 characters are subtracted from the row's room, so the handler's line still fits on one
// row.
constexpr const char kInterruptedAfterText[] = ", interrupted";
// How long the signal handler waits for a drawing in progress on another
// thread to finish before it writes over it.
constexpr int kEndingWaits = 100;
// One millisecond per wait, so the handler waits at most a tenth of a second in all.
constexpr long kEndingWaitNanoseconds = 1000000;

// The record that keeps a line on a terminal, for the signal handler, which
// may not construct the record of runProgress().
std::atomic<RunProgress*> shown_progress{nullptr};

// Appends printf-formatted text.
template <typename... Args>
void append(std::string& text, const char* format, Args... args) {
  // snprintf returns the full length it wanted, so a longer piece is cut to the 159 characters
  // that fit before the terminator; a negative result adds nothing.
  char piece[160];
  const int length = std::snprintf(piece, sizeof piece, format, args...);
  if (length > 0) text.append(piece, std::min<std::size_t>(sizeof piece - 1, length));
}

// A quantity of bytes in the unit that suits `scale` bytes.
struct ByteUnit {
  double divisor;
  const char* name;
};

ByteUnit unitFor(double scale) {
  if (scale >= 1e9) return {1e9, "GB"};
  if (scale >= 1e6) return {1e6, "MB"};
  return {1e3, "kB"};
}

// With a known total, 1.5e9 of 3e9 bytes reads ": 1.5 of 3.0 GB (50%)", since the unit follows the
// total and both numbers share it. The rate divides the bytes by the phase's own seconds, not the
// run's, and is 0 at the phase's first instant.
void appendBytes(std::string& text, const ProgressSnapshot& s) {
  const double read = static_cast<double>(s.bytes_read);
  if (s.bytes_total > 0) {
    const double total = static_cast<double>(s.bytes_total);
    const ByteUnit unit = unitFor(total);
    append(text, ": %.1f of %.1f %s (%.0f%%)", read / unit.divisor, total / unit.divisor,
           unit.name, 100 * read / total);
  } else {
    const ByteUnit unit = unitFor(read);
    append(text, ": %.1f %s read", read / unit.divisor, unit.name);
  }
  const double rate = s.phase_seconds > 0 ? read / s.phase_seconds : 0;
  const ByteUnit unit = unitFor(rate);
  append(text, ", %.1f %s/s", rate / unit.divisor, unit.name);
}

}  // namespace

// Built on first use and destroyed at exit, when its destructor stops any ticker still running.
RunProgress& runProgress() {
  static RunProgress progress;
  return progress;
}

// stop_ is set under the mutex so that the ticker, which tests it while holding the mutex, cannot
// miss it between its test and its wait. The join happens without the lock, which the ticker needs
// in order to wake.
RunProgress::~RunProgress() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

// None, and any value outside the switch, gives an empty name.
const char* RunProgress::name(RunPhase phase) {
  switch (phase) {
    case RunPhase::Loading:
      return "loading";
    case RunPhase::Switching:
      return "switching";
    case RunPhase::Checking:
      return "checking";
    case RunPhase::Iterating:
      return "iterating";
    case RunPhase::Evaluating:
      return "evaluating";
    case RunPhase::None:
      break;
  }
  return "";
}

std::string RunProgress::lineText(const ProgressSnapshot& s) {
  std::string text = s.program;
  text += ": ";
  switch (s.phase) {
    case RunPhase::Loading:
    case RunPhase::Switching:
      text += s.phase == RunPhase::Loading ? "loading the state space"
                                           : "switching the storage to columns";
      appendBytes(text, s);
      break;
    case RunPhase::Checking:
      text += "checking the chain";
      break;
    case RunPhase::Iterating:
      text += "iterating";
      if (s.sweep > 0) {
        append(text, s.residual ? ": iteration %d, relative residual %.2e (target %.0e)"
                                : ": sweep %d, max difference %.2e (target %.0e)",
               s.sweep, s.max_diff, s.target);
      }
      break;
    case RunPhase::Evaluating:
      text += "evaluating the reward variables";
      if (s.variables > 0) append(text, ": variable %d of %d", s.variable, s.variables);
      break;
    case RunPhase::None:
      break;
  }
  append(text, ", %.1f s", s.elapsed);
  // sweeps_left is -1 when there is no estimate, which this test also excludes.
  if (s.phase == RunPhase::Iterating && s.sweep > 0 && s.sweeps_left > 0) {
    append(text, ", about %lld left", s.sweeps_left);
  }
  return text;
}

double RunProgress::secondsSince(Clock::time_point start) const {
  return std::chrono::duration<double>(now_() - start).count();
}

// Storing this record in shown_progress is what lets endProgressLineOnSignal reach it.
void RunProgress::showOn(int fd, int width_fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  width_fd_ = width_fd;
  fd_.store(fd);
  shown_progress.store(this);
}

void endProgressLineOnSignal() {
  RunProgress* progress = shown_progress.load();
  if (progress != nullptr) progress->endOnSignal();
}

void RunProgress::startTicker() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without a descriptor there is no line to redraw, and a second call while the ticker runs does
  // nothing.
  if (fd_.load() < 0 || ticker_.joinable()) return;
  stop_ = false;
  // The ticker takes no signal: the run's handlers (which end this line)
  // run on the threads that do the work.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  // A new thread inherits the creating thread's signal mask, so every signal is blocked only for
  // the creation, and the previous mask is restored afterwards whether or not the thread was made.
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  try {
    ticker_ = std::thread([this] {
      std::unique_lock<std::mutex> hold(mutex_);
      while (!stop_) {
        // Wakes every 250 ms, or at once when finish or the destructor notifies; stop_ is tested
        // again after the wait so that a stopping record is not drawn.
        wake_.wait_for(hold, kRedrawInterval);
        if (!stop_) tick();
      }
    });
    // Set only when the thread exists; iteration and variable then leave later redraws to it.
    ticking_.store(true);
  } catch (const std::system_error&) {
    // No thread to be had: the line is redrawn when the run reports.
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void RunProgress::redraw() {
  std::lock_guard<std::mutex> lock(mutex_);
  tick();
}

// Called with the mutex held. Nothing is drawn between phases or before showOn; a quiet or cleared
// line still refreshes the handler's text without writing.
void RunProgress::tick() {
  if (phase_ == RunPhase::None || fd_.load() < 0) return;
  drawLocked(!quiet_ && !hidden_.load());
}

// The first call starts the run's clock; a later one credits the time since phase_start_ to the
// phase that ends, so that seconds() can sum per phase. Every counter and the sweep estimate start
// again from zero.
void RunProgress::enter(RunPhase phase, bool draw_now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point now = now_();
  if (!started_) {
    started_ = true;
    run_start_ = now;
  } else if (phase_ != RunPhase::None) {
    totals_[static_cast<int>(phase_)] += std::chrono::duration<double>(now - phase_start_).count();
  }
  phase_ = phase;
  phase_start_ = now;
  quiet_ = !draw_now;
  hidden_.store(false);
  bytes_read_.store(0);
  bytes_total_.store(0);
  sweep_.store(0);
  variable_.store(0);
  variables_.store(0);
  estimate_.reset();
  sampled_sweep_ = 0;
  if (fd_.load() < 0) return;
  // Entering a quiet phase erases a line that is still shown, since the phase's results will be
  // written to the same terminal.
  if (quiet_ && shown_) {
    writeAll(kErase, sizeof kErase - 1);
    shown_ = false;
  }
  // Even when quiet, this refreshes the text kept for the signal handler.
  drawLocked(!quiet_);
}

// The counters are stored before the lock is taken, so a ticker drawing right after this already
// sees the new total.
void RunProgress::expectBytes(long long total) {
  bytes_total_.store(total);
  bytes_read_.store(0);
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_.load() < 0 || phase_ == RunPhase::None) return;
  drawLocked(!quiet_ && !hidden_.load());
}

// The numbers go into atomics without the mutex; the lock is taken only when this call draws.
void RunProgress::iteration(int done, double max_diff, double target, bool residual) {
  max_diff_.store(max_diff, std::memory_order_relaxed);
  target_.store(target, std::memory_order_relaxed);
  residual_.store(residual, std::memory_order_relaxed);
  // Only the iterating thread writes the sweep: a plain load and store.
  const int before = sweep_.load(std::memory_order_relaxed);
  sweep_.store(done, std::memory_order_relaxed);
  if (hidden_.load(std::memory_order_relaxed)) hidden_.store(false);
  if (fd_.load(std::memory_order_relaxed) < 0) return;
  // The first sweep is drawn at once; later ones by the ticker, or here
  // when they are due and there is no ticker.
  if (before != 0 && (ticking_.load(std::memory_order_relaxed) || !due())) return;
  std::lock_guard<std::mutex> lock(mutex_);
  drawLocked(!quiet_);
}

void RunProgress::variable(int k, int n) {
  variables_.store(n, std::memory_order_relaxed);
  variable_.store(k, std::memory_order_relaxed);
  if (hidden_.load(std::memory_order_relaxed)) hidden_.store(false);
  if (fd_.load() < 0) return;
  // Same rule as iteration: variable 1 is drawn at once, later ones by the ticker or when due.
  if (k != 1 && (ticking_.load(std::memory_order_relaxed) || !due())) return;
  std::lock_guard<std::mutex> lock(mutex_);
  drawLocked(!quiet_);
}

// Example: with the last drawing at 1.0 s, a report at 1.2 s is not due and one at 1.3 s is.
bool RunProgress::due() const {
  // Only called without the ticker: then this thread alone draws.
  return now_() - last_draw_ >= kRedrawInterval;
}

void RunProgress::drawLocked(bool write_now) {
  // Kept apart from the signal handler: either it sees this drawing under
  // way and waits for it, or this drawing sees that the run is ending and
  // leaves the terminal to the handler.
  busy_.store(true);
  if (ending_flag_.load()) {
    busy_.store(false);
    return;
  }
  const Clock::time_point now = now_();
  ProgressSnapshot s;
  s.program = program_;
  s.phase = phase_;
  s.elapsed = std::chrono::duration<double>(now - run_start_).count();
  s.phase_seconds = std::chrono::duration<double>(now - phase_start_).count();
  s.bytes_read = bytes_read_.load(std::memory_order_relaxed);
  s.bytes_total = bytes_total_.load(std::memory_order_relaxed);
  s.sweep = sweep_.load(std::memory_order_relaxed);
  s.max_diff = max_diff_.load(std::memory_order_relaxed);
  s.target = target_.load(std::memory_order_relaxed);
  s.residual = residual_.load(std::memory_order_relaxed);
  s.variable = variable_.load(std::memory_order_relaxed);
  s.variables = variables_.load(std::memory_order_relaxed);
  // A sample is added only when the sweep has moved since the last one, so ticker redraws between
  // sweeps add nothing.
  if (phase_ == RunPhase::Iterating && s.sweep > sampled_sweep_) {
    estimate_.add(s.sweep, s.max_diff);
    sampled_sweep_ = s.sweep;
  }
  if (phase_ == RunPhase::Iterating && s.sweep > 0 && s.max_diff > s.target) {
    // The estimate is asked for only while the change is above its target; at or below it the line
    // shows no estimate.
    s.sweeps_left = estimate_.left(s.target);
  }
  const std::string text = lineText(s);
  const int fd = fd_.load();
  const int columns = terminalColumns(width_fd_ >= 0 ? width_fd_ : fd);

  // The text for the handler: the line with its end given up to the word.
  const int room = terminalRowRoom(columns);
  // With a room of 80, the first 67 characters of the line are kept and ", interrupted" fills the
  // last 13; with no room to spare, only the word, cut to the room, is written.
  const int keep = room - static_cast<int>(sizeof kInterruptedAfterText - 1);
  std::string ending = kErase;
  if (keep > 0) {
    ending += text.substr(0, static_cast<std::size_t>(keep));
    ending += kInterruptedAfterText;
  } else {
    ending += std::string(kInterrupted).substr(0, static_cast<std::size_t>(room));
  }
  ending += "\n";
  // The handler reads only the published slot, so the other slot is filled here, with at most 512
  // bytes, and published afterwards; while nothing is published yet, slot 0 is used.
  const int slot = published_.load() == 0 ? 1 : 0;
  const std::size_t size = std::min(ending.size(), kEndingSize);
  std::memcpy(ending_[slot], ending.data(), size);
  ending_size_[slot] = size;
  published_.store(slot);

  if (write_now) {
    std::string line = "\r";
    line += fitTerminalRow(text, columns);
    line += "\033[K";
    writeAll(line.data(), line.size());
    shown_ = true;
    // last_draw_ moves only when the line is written, so due() measures from the last visible
    // drawing.
    last_draw_ = now;
  }
  busy_.store(false);
}

// A partial write continues from where it stopped and an interrupted write is retried; any other
// failure or a zero-byte write drops the rest silently.
void RunProgress::writeAll(const char* text, std::size_t size) const {
  const int fd = fd_.load();
  while (size > 0) {
    const ssize_t n = write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

// hidden_ stops tick from writing until enter, iteration or variable clears it; the erase is
// skipped once a signal is ending the run, leaving the terminal to the handler.
void RunProgress::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  hidden_.store(true);
  if (fd_.load() < 0 || !shown_) return;
  busy_.store(true);
  if (!ending_flag_.load()) writeAll(kErase, sizeof kErase - 1);
  busy_.store(false);
  shown_ = false;
}

// The ticker is stopped and joined before the mutex is taken again, since joining while holding it
// would block a ticker that needs the mutex to wake. Publishing -1 afterwards leaves the handler
// nothing to write.
void RunProgress::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
  ticking_.store(false);
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_ && phase_ != RunPhase::None) {
    totals_[static_cast<int>(phase_)] +=
        std::chrono::duration<double>(now_() - phase_start_).count();
  }
  phase_ = RunPhase::None;
  published_.store(-1);
  if (fd_.load() >= 0 && shown_) {
    busy_.store(true);
    if (!ending_flag_.load()) writeAll(kErase, sizeof kErase - 1);
    busy_.store(false);
  }
  shown_ = false;
}

// The phase still under way also counts its running time, so a query during the phase sees its
// time so far.
double RunProgress::seconds(RunPhase phase) const {
  if (phase == RunPhase::None) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  double total = totals_[static_cast<int>(phase)];
  if (phase == phase_) total += secondsSince(phase_start_);
  return total;
}

// Raising ending_flag_ first stops new drawings from writing; the loop then waits, up to 100
// times, for a drawing already under way to finish before the prepared line is written.
void RunProgress::endOnSignal() {
  ending_flag_.store(true);
  for (int i = 0; i < kEndingWaits && busy_.load(); ++i) {
    const timespec pause{0, kEndingWaitNanoseconds};
    nanosleep(&pause, nullptr);
  }
  const int slot = published_.load();
  if (slot < 0 || fd_.load() < 0) return;
  writeAll(ending_[slot], ending_size_[slot]);
}
