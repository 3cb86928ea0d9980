// What the run is doing and how long each part took. Every run records the
// time of its phases (the export file reports them); when standard error is
// a terminal, the entry point also lets it keep one status line there,
// rewritten in place, cut to the terminal's width and erased when the run
// ends. Nothing of that line ever reaches a file or a standard error that is
// not a terminal.
//
// The line says the phase and the run's elapsed time, and what the phase
// has done so far: the bytes read while loading (or switching, which reads
// the state-space file again), the sweep and an estimate of the sweeps left
// while iterating, the variable while evaluating. A small thread of its own
// redraws it a few times a second, so that the time moves while the run is
// busy in one long step; the run itself only stores numbers into atomics
// (BlockBuffer adds the bytes of every block it reads).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "report/SweepsLeftEstimate.h"

enum class RunPhase { Loading, Switching, Checking, Iterating, Evaluating, None };

// Everything one drawing of the line says.
struct ProgressSnapshot {
  const char* program = "tarvex-iss";
  RunPhase phase = RunPhase::None;
  double elapsed = 0;        // seconds since the run began
  double phase_seconds = 0;  // seconds since the phase began
  long long bytes_read = 0;
  long long bytes_total = 0;  // 0: not known
  int sweep = 0;              // 0: none yet
  double max_diff = 0;
  double target = 0;
  long long sweeps_left = -1;  // -1: no estimate
  bool residual = false;       // the iteration reports a residual, not a change
  int variable = 0;            // 0: none yet
  int variables = 0;
};

class RunProgress {
 public:
  using Clock = std::chrono::steady_clock;
  // Where the time comes from: the steady clock, or a test's own.
  using TimeSource = Clock::time_point (*)();

  RunProgress() = default;
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;
  ~RunProgress();

  void useTimeSource(TimeSource now) { now_ = now; }
  // The name the line begins with.
  void useProgramName(const char* name) { program_ = name; }

  // Draws the line on the terminal behind `fd` from now on, as wide as the
  // terminal behind `width_fd` (the same terminal, perhaps reached another
  // way; -1: `fd` itself). The descriptors stay the caller's.
  void showOn(int fd, int width_fd = -1);
  // Redraws the line every quarter of a second from a thread of its own
  // until finish. Without it the line is redrawn only when the run reports.
  void startTicker();
  // Redraws the line now, as the ticker does.
  void redraw();

  // Starts `phase` (the time so far goes to the phase that ends). A new phase
  // is drawn at once unless `draw` is false: the results themselves are then
  // appearing on the same terminal, and the line stays away for the phase.
  void enter(RunPhase phase, bool draw = true);
  // The phase will read `total` bytes (0: unknown); the count starts again
  // from 0 and the line is drawn at once.
  void expectBytes(long long total);
  // `n` more bytes read, from any thread: one relaxed atomic addition.
  void addBytesRead(long long n) { bytes_read_.fetch_add(n, std::memory_order_relaxed); }
  // One more sweep (or Krylov iteration when `residual`). Only stores the
  // numbers; without the ticker the line is redrawn when it is due.
  void iteration(int done, double max_diff, double target, bool residual = false);
  // The evaluation has begun variable `k` of `n` (from 1); the first one is
  // drawn at once.
  void variable(int k, int n);
  // Erases the line, so that other text can go to the terminal; the next
  // report of the run (a phase, a sweep, a variable) draws it again.
  void clear();
  // Ends the timing, stops the ticker and erases the line.
  void finish();

  double seconds(RunPhase phase) const;
  static const char* name(RunPhase phase);

  // The text of the line (not yet cut to a width): exposed for tests.
  static std::string lineText(const ProgressSnapshot& s);

  // Async-signal-safe: ends a line on the terminal with "interrupted" and a
  // newline, so that a run ended by a signal does not leave a half-erased
  // status line for the shell's prompt to overwrite. Nothing when no line is
  // kept.
  void endOnSignal();

 private:
  void drawLocked(bool write_now);
  void writeAll(const char* text, std::size_t size) const;
  void tick();
  bool due() const;
  double secondsSince(Clock::time_point start) const;

  TimeSource now_ = &Clock::now;
  const char* program_ = "tarvex-iss";
  std::atomic<int> fd_{-1};
  int width_fd_ = -1;

  // The state below is the run's, guarded by the mutex; the numbers the run
  // reports in its loops are atomics, read by whoever draws.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread ticker_;
  std::atomic<bool> ticking_{false};
  bool stop_ = false;
  RunPhase phase_ = RunPhase::None;
  bool quiet_ = false;  // the phase's results go to the terminal
  bool started_ = false;
  Clock::time_point run_start_{};
  Clock::time_point phase_start_{};
  Clock::time_point last_draw_{};
  double totals_[static_cast<int>(RunPhase::None)] = {};
  bool shown_ = false;  // the terminal shows the line now
  SweepsLeftEstimate estimate_;
  int sampled_sweep_ = 0;

  std::atomic<bool> hidden_{false};  // erased until the run reports again
  std::atomic<long long> bytes_read_{0};
  std::atomic<long long> bytes_total_{0};
  std::atomic<int> sweep_{0};
  std::atomic<double> max_diff_{0};
  std::atomic<double> target_{0};
  std::atomic<bool> residual_{false};
  std::atomic<int> variable_{0};
  std::atomic<int> variables_{0};

  // For endOnSignal: the last line with "interrupted" in place of its end,
  // ready to write. A drawer fills the slot that is not published, then
  // publishes it; `busy_` and `ending_` keep a drawer and the handler apart.
  static constexpr std::size_t kEndingSize = 512;
  char ending_[2][kEndingSize] = {};
  std::size_t ending_size_[2] = {};
  std::atomic<int> published_{-1};
  std::atomic<bool> busy_{false};
  std::atomic<bool> ending_flag_{false};
  static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
};

// The one record of the process.
RunProgress& runProgress();

// Async-signal-safe: endOnSignal of the record that keeps a line on a
// terminal, if any.
void endProgressLineOnSignal();
