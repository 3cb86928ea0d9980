// What the run is doing and how long each part took. Every run records the
// time of its phases (the export file reports them); when standard error is
// a terminal, the entry point also lets it keep one status line there,
// rewritten in place and erased when the run ends. Nothing of that line ever
// reaches a file or a standard error that is not a terminal.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

enum class RunPhase { Loading, Switching, Checking, Iterating, Evaluating, None };

class RunProgress {
 public:
  using Clock = std::chrono::steady_clock;
  // Where the time comes from: the steady clock, or a test's own.
  using TimeSource = Clock::time_point (*)();
  void useTimeSource(TimeSource now) { now_ = now; }

  // Draws the line on `terminal` from now on.
  void showOn(FILE* terminal) { terminal_ = terminal; }

  // Starts `phase` (the time so far goes to the phase that ends). A new phase
  // is drawn at once unless `draw` is false (the results themselves are then
  // appearing on the same terminal).
  void enter(RunPhase phase, bool draw = true);
  // One more sweep: redrawn at most twice a second.
  void iteration(int done, double max_diff, double target);
  // Erases the line, so that other text can go to the terminal; the next
  // update draws it again.
  void clear();
  // Ends the timing and erases the line.
  void finish();

  double seconds(RunPhase phase) const;
  static const char* name(RunPhase phase);

  // The text of the line for an iteration, with the estimate of the sweeps
  // left from the decrease since the previous drawing: exposed for tests.
  static std::string iterationText(int done, double max_diff, double target, int earlier_done,
                                   double earlier_diff, double elapsed);

 private:
  void draw(const std::string& text);
  double elapsed() const;

  TimeSource now_ = &Clock::now;
  FILE* terminal_ = nullptr;
  RunPhase phase_ = RunPhase::None;
  bool started_ = false;
  Clock::time_point run_start_{};
  Clock::time_point phase_start_{};
  Clock::time_point last_draw_{};
  double totals_[static_cast<int>(RunPhase::None)] = {};
  bool shown_ = false;
  int drawn_iteration_ = 0;
  double drawn_diff_ = 0;
};

// The one record of the process.
RunProgress& runProgress();
