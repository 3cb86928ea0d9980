/*
 * Composes what a solver prints on standard error once a solve has ended, from a RunEndFacts the
 * caller fills in. stallHint picks the Krylov or the relaxation text by method name.
 * accuracyWarning speaks only after a converged run and calls digitsThatWouldHelp for the -a it
 * suggests. lastChanges copies the tail of a DifferenceHistory into recent_changes order. Every
 * line opens with the program name, so both programs word their hints alike.
 */
#include "solver/RunEndHints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// How many of the last changes a stall hint shows.
constexpr int kShownChanges = 5;
// The step test is trusted up to this factor between estimate and accuracy.
constexpr double kTrustedFactor = 10;
// An accuracy above this share of the mean probability 1/n cannot resolve
// a typical probability.
constexpr double kMeanProbabilityShare = 0.01;
// Past this, 10^-digits lies below the precision of a double.
constexpr int kMostDigits = 16;

constexpr const char* kGmresCure =
    "GMRES is the usual cure: tarvex-iss-mpi -M gmres with the same options (it runs as one "
    "process, without mpirun)";

// Text longer than the 256-byte buffer is cut short by snprintf. The patterns here format one
// number each.
std::string format(const char* pattern, double value) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string relaxationStall(const RunEndFacts& f) {
  const std::string& p = f.program;
  std::string text = p + ": the iteration " +
                     (f.outcome == IterationOutcome::Divergent ? "diverged" : "did not converge") +
                     " after " + std::to_string(f.iterations) + " iterations";
  if (!f.recent_changes.empty()) {
    text += "; last maximum differences:";
    for (const double d : f.recent_changes) text += format(" %.3e", d);
  }
  text += format(" (accuracy %.1e)\n", f.accuracy);
  // The Jacobi hint wins over the weight hint, so the weight above 1 is only flagged for the other
  // relaxation methods.
  if (f.method == "jacobi") {
    text += p + ": hint: Jacobi oscillates on periodic chains: a weight below 1 such as -w 0.5, "
                "or SOR (without -j), usually converges\n";
  } else if (f.weight > 1) {
    text += p + ": hint: SOR with a weight above 1 may diverge: try weight 1 (-w 1)\n";
  }
  // A divergent run gets only the method hint above. The limit and GMRES hints follow only when
  // the iteration limit was reached.
  if (f.outcome == IterationOutcome::IterationLimit) {
    text += p + ": hint: if the differences still fall, a higher limit (-m) lets the iteration "
                "finish\n";
    text += p + ": hint: when they fall slowly or not at all (tandem queues, nearly decomposable "
                "chains), " + kGmresCure + "\n";
  }
  return text;
}

std::string krylovStall(const RunEndFacts& f) {
  const std::string& p = f.program;
  std::string text = p + ": the " + f.method + " solve ended without converging after " +
                     std::to_string(f.iterations) + " iterations: PETSc's reason " +
                     (f.krylov_reason.empty() ? std::string("unknown") : f.krylov_reason) +
                     format(", relative residual %.3e", f.relative_residual) +
                     format(" (accuracy %.1e)\n", f.accuracy);
  // The hints differ by outcome. Hitting the limit suggests a longer solve, with the restart for
  // GMRES. Any other stop suggests GMRES to the other Krylov methods, and residual monitoring to
  // GMRES itself.
  if (f.outcome == IterationOutcome::IterationLimit) {
    text += p + ": hint: a higher limit (-m) lets the solve go on";
    if (f.method == "gmres") text += "; a longer restart helps too (-- -ksp_gmres_restart 100)";
    text += "\n";
  } else if (f.method != "gmres") {
    text += p + ": hint: GMRES does not break down this way: -M gmres\n";
  } else {
    text += p + ": hint: -- -ksp_monitor_true_residual shows the residual of every iteration\n";
  }
  return text;
}

}  // namespace

bool isKrylov(const std::string& method) { return method == "gmres" || method == "bicgstab"; }

std::vector<double> lastChanges(const DifferenceHistory& history) {
  // At most five values are taken. fromEnd(shown - 1) is pushed first and fromEnd(0) last.
  const int shown = std::min(history.size(), kShownChanges);
  std::vector<double> changes;
  for (int back = shown - 1; back >= 0; --back) changes.push_back(history.fromEnd(back));
  return changes;
}

std::string stallHint(const RunEndFacts& facts) {
  return isKrylov(facts.method) ? krylovStall(facts) : relaxationStall(facts);
}

int digitsThatWouldHelp(const RunEndFacts& f) {
  // The present digits, as -a gave them (the accuracy is 10^-digits).
  const int present = static_cast<int>(std::lround(-std::log10(f.accuracy)));
  double wanted = f.accuracy;
  const ErrorEstimate& e = f.estimate;
  // The estimate only counts when it is present and positive. With accuracy 1e-6 and estimated
  // error 1e-4, wanted becomes 1e-12 / 1e-4 = 1e-8.
  if (e.error && *e.error > 0) {
    // Were the rate to stay, the estimate would fall with the change that
    // stops the iteration; a slower mode beneath may need more.
    wanted = std::min(wanted, f.accuracy * f.accuracy / *e.error);
  }
  // For 100000 states the mean probability 1e-5 must be resolved to 1 %, so wanted is at most
  // 1e-7.
  if (f.states > 0) wanted = std::min(wanted, kMeanProbabilityShare / static_cast<double>(f.states));
  // The small subtraction keeps an exact power of ten such as 1e-8 at 8 digits, even when log10
  // returns slightly more than 8.
  const int digits = static_cast<int>(std::ceil(-std::log10(wanted) - 1e-9));
  // The result is at least one digit more than now and is kept within 1..16. With wanted 1e-8 and
  // present 6 the result is 8.
  return std::clamp(std::max(digits, present + 1), 1, kMostDigits);
}

std::string accuracyWarning(const RunEndFacts& f) {
  if (f.outcome != IterationOutcome::Converged) return {};
  const ErrorEstimate& e = f.estimate;
  const bool relaxation = !isKrylov(f.method);
  // Slow means three things hold: a relaxation method was used, it produced a convergence factor,
  // and there is either no error estimate or one above ten times the accuracy.
  const bool slow = relaxation && e.convergence_factor &&
                    (!e.error || *e.error > kTrustedFactor * f.accuracy);
  // With no state count the mean is taken as 1, so coarse needs an accuracy above 0.01.
  const double mean = f.states > 0 ? 1.0 / static_cast<double>(f.states) : 1.0;
  // For 1000 states the threshold is 0.01 × 1e-3 = 1e-5, so an accuracy of 1e-4 is coarse.
  const bool coarse = f.accuracy > kMeanProbabilityShare * mean;
  if (!slow && !coarse) return {};
  const std::string& p = f.program;
  std::string text;
  if (slow) {
    text += p + format(": warning: the step test passed (largest change at most %.1e), but ",
                       f.accuracy);
    // Without an error estimate the factor alone says nothing about the error, so the text says
    // the changes did not fall.
    if (e.error) {
      text += format("the changes fell slowly (by a factor %.6f a sweep): ", *e.convergence_factor) +
              format("the probabilities may still be off by about %.1e ", *e.error) +
              "(an estimate, not a bound)\n";
    } else {
      text += "the changes did not fall over the last sweeps, so they say nothing about the "
              "error of the probabilities\n";
    }
  }
  if (coarse) {
    // "%%" prints a literal percent sign through snprintf.
    text += p + format(": warning: the accuracy %.1e is more than 1%% of the mean probability ",
                       f.accuracy) +
            format("1/n = %.1e", mean) + " of the " + std::to_string(f.states) +
            " states: probabilities of that size are not resolved\n";
  }
  text += p + ": hint: more digits help: -a " + std::to_string(digitsThatWouldHelp(f));
  // The sweep count needs both the error and the factor; slow guarantees the factor here. For a
  // factor of 0.99 it is -2.303 / -0.01005, about 229 sweeps per digit.
  if (slow && e.error) {
    // -ln(10)/ln(rho) sweeps shrink the change tenfold at the present rate.
    const double sweeps = -std::log(10.0) / std::log(*e.convergence_factor);
    text += format(" or more (each digit takes about %.0f sweeps at the present rate)", sweeps);
  }
  // Krylov runs are not pointed to GMRES, since they already use a Krylov method.
  if (relaxation) {
    text += std::string("; when the iteration is slow, ") + kGmresCure;
  }
  text += "\n";
  return text;
}
