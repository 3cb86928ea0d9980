#include "report/RunProgress.h"

#include <cmath>

namespace {

constexpr std::chrono::milliseconds kRedrawInterval{500};
constexpr const char* kErase = "\r\033[K";

}  // namespace

RunProgress& runProgress() {
  static RunProgress progress;
  return progress;
}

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

double RunProgress::elapsed() const {
  return started_ ? std::chrono::duration<double>(now_() - run_start_).count() : 0.0;
}

void RunProgress::enter(RunPhase phase, bool draw_now) {
  const Clock::time_point now = now_();
  if (!started_) {
    started_ = true;
    run_start_ = now;
  } else if (phase_ != RunPhase::None) {
    totals_[static_cast<int>(phase_)] += std::chrono::duration<double>(now - phase_start_).count();
  }
  phase_ = phase;
  phase_start_ = now;
  drawn_iteration_ = 0;
  if (terminal_ == nullptr) return;
  if (!draw_now) {
    clear();
    return;
  }
  static constexpr const char* kTexts[] = {"loading the state space", "switching the storage to columns",
                                           "checking the chain", "iterating",
                                           "evaluating the reward variables"};
  char line[128];
  std::snprintf(line, sizeof line, "tarvex-iss: %s  %.1f s", kTexts[static_cast<int>(phase)],
                elapsed());
  draw(line);
}

std::string RunProgress::iterationText(int done, double max_diff, double target, int earlier_done,
                                       double earlier_diff, double elapsed) {
  char line[160];
  int length = std::snprintf(line, sizeof line,
                             "tarvex-iss: iterating: sweep %d, max difference %.2e (target %.0e), "
                             "%.1f s",
                             done, max_diff, target, elapsed);
  // Differences tend to fall geometrically: the log-rate of the recent
  // decrease says how many sweeps reach the target.
  if (earlier_done > 0 && done > earlier_done && earlier_diff > max_diff && max_diff > target &&
      max_diff > 0 && target > 0) {
    const double rate = (std::log(earlier_diff) - std::log(max_diff)) / (done - earlier_done);
    const double left = std::ceil((std::log(max_diff) - std::log(target)) / rate);
    if (std::isfinite(left) && left < 1e9 && length > 0 && length < static_cast<int>(sizeof line)) {
      std::snprintf(line + length, sizeof line - length, ", about %.0f left", left);
    }
  }
  return line;
}

void RunProgress::iteration(int done, double max_diff, double target) {
  if (terminal_ == nullptr) return;
  const Clock::time_point now = now_();
  if (drawn_iteration_ != 0 && now - last_draw_ < kRedrawInterval) return;
  const std::string text =
      iterationText(done, max_diff, target, drawn_iteration_, drawn_diff_, elapsed());
  drawn_iteration_ = done;
  drawn_diff_ = max_diff;
  draw(text);
}

void RunProgress::draw(const std::string& text) {
  std::fputs("\r", terminal_);
  std::fputs(text.c_str(), terminal_);
  std::fputs("\033[K", terminal_);
  std::fflush(terminal_);
  shown_ = true;
  last_draw_ = now_();
}

void RunProgress::clear() {
  if (terminal_ == nullptr || !shown_) return;
  std::fputs(kErase, terminal_);
  std::fflush(terminal_);
  shown_ = false;
}

void RunProgress::finish() {
  if (started_ && phase_ != RunPhase::None) {
    totals_[static_cast<int>(phase_)] +=
        std::chrono::duration<double>(now_() - phase_start_).count();
  }
  phase_ = RunPhase::None;
  clear();
}

double RunProgress::seconds(RunPhase phase) const {
  if (phase == RunPhase::None) return 0;
  double total = totals_[static_cast<int>(phase)];
  if (phase == phase_) total += std::chrono::duration<double>(now_() - phase_start_).count();
  return total;
}
