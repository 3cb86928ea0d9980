// The long-run distribution of a small chain from its initial state,
// computed densely and independently of the solvers: the closed classes from
// the transitive closure of the transitions, the probability of ending in
// each class from the linear system of the transient states, and each
// class's steady state, all by Gaussian elimination. With the chain's files
// for both solver programs, and the reader of their probability plots.
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/Files.h"

namespace testsupport {

struct RatedTransition {
  int from;  // 0-based
  int to;
  double rate;
};

// Solves a x = b in place by Gaussian elimination with partial pivoting.
inline std::vector<double> denseSolve(std::vector<std::vector<double>> a, std::vector<double> b) {
  const std::size_t n = b.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> x(n);
  for (std::size_t i = n; i-- > 0;) {
    double s = b[i];
    for (std::size_t k = i + 1; k < n; ++k) s -= a[i][k] * x[k];
    x[i] = s / a[i][i];
  }
  return x;
}

inline std::vector<double> longRunReference(int n, const std::vector<RatedTransition>& chain,
                                            int initial) {
  const auto size = static_cast<std::size_t>(n);
  std::vector<std::vector<double>> q(size, std::vector<double>(size, 0.0));
  std::vector<std::vector<char>> reach(size, std::vector<char>(size, 0));
  for (const RatedTransition& t : chain) {
    q[t.from][t.to] += t.rate;
    q[t.from][t.from] -= t.rate;
    reach[t.from][t.to] = 1;
  }
  for (std::size_t i = 0; i < size; ++i) reach[i][i] = 1;
  for (std::size_t k = 0; k < size; ++k) {
    for (std::size_t i = 0; i < size; ++i) {
      for (std::size_t j = 0; j < size; ++j) {
        if (reach[i][k] && reach[k][j]) reach[i][j] = 1;
      }
    }
  }
  // A state is in a closed class when every state it reaches reaches it back.
  std::vector<int> class_of(size, -1);
  std::vector<std::vector<int>> classes;
  std::vector<int> transient;
  for (std::size_t i = 0; i < size; ++i) {
    bool closed = true;
    for (std::size_t j = 0; j < size; ++j) closed = closed && (!reach[i][j] || reach[j][i]);
    if (!closed) {
      transient.push_back(static_cast<int>(i));
      continue;
    }
    if (class_of[i] >= 0) continue;
    classes.emplace_back();
    for (std::size_t j = 0; j < size; ++j) {
      if (reach[i][j]) {
        class_of[j] = static_cast<int>(classes.size()) - 1;
        classes.back().push_back(static_cast<int>(j));
      }
    }
  }
  std::vector<double> ending(classes.size(), 0.0);
  if (class_of[static_cast<std::size_t>(initial)] >= 0) {
    ending[static_cast<std::size_t>(class_of[static_cast<std::size_t>(initial)])] = 1.0;
  } else {
    // h_k(i) = P(end in class k | start in i): sum_j q_ij h_k(j) = 0 on the
    // transient states, h_k = 1 on class k and 0 on the other classes.
    const std::size_t t = transient.size();
    std::vector<std::vector<double>> a(t, std::vector<double>(t, 0.0));
    std::size_t start = 0;
    for (std::size_t r = 0; r < t; ++r) {
      if (transient[r] == initial) start = r;
      for (std::size_t c = 0; c < t; ++c) a[r][c] = q[transient[r]][transient[c]];
    }
    for (std::size_t k = 0; k < classes.size(); ++k) {
      std::vector<double> b(t, 0.0);
      for (std::size_t r = 0; r < t; ++r) {
        for (int s : classes[k]) b[r] -= q[transient[r]][s];
      }
      ending[k] = denseSolve(a, b)[start];
    }
  }
  std::vector<double> pi(size, 0.0);
  for (std::size_t k = 0; k < classes.size(); ++k) {
    if (ending[k] == 0) continue;
    // pi_k Q_kk = 0 with the last equation replaced by sum pi_k = 1.
    const std::vector<int>& states = classes[k];
    const std::size_t m = states.size();
    std::vector<std::vector<double>> a(m, std::vector<double>(m, 0.0));
    std::vector<double> b(m, 0.0);
    for (std::size_t r = 0; r < m; ++r) {
      for (std::size_t c = 0; c < m; ++c) a[r][c] = q[states[c]][states[r]];
    }
    for (std::size_t c = 0; c < m; ++c) a[m - 1][c] = 1.0;
    b[m - 1] = 1.0;
    const std::vector<double> x = denseSolve(a, b);
    for (std::size_t i = 0; i < m; ++i) pi[states[i]] = ending[k] * x[i];
  }
  return pi;
}

// dir/name.arm (one row record per line) with the 1-based initial state as
// given, dir/name.var with the variable "index" (a state's 0-based number)
// and dir/name.pvtype.
inline void writeLongRunChain(const std::string& dir, const std::string& name, int n,
                              const std::vector<RatedTransition>& chain, long long initial) {
  std::string arm = std::to_string(initial) + " " + std::to_string(n) + "\n";
  std::string var = "index\n";
  char rate[64];
  for (int s = 0; s < n; ++s) {
    arm += std::to_string(s + 1);
    for (const RatedTransition& t : chain) {
      if (t.from != s) continue;
      std::snprintf(rate, sizeof rate, "%.17g", t.rate);
      arm += " " + std::to_string(t.to + 1) + " " + rate;
    }
    arm += " 0\n";
    var += std::to_string(s + 1) + " " + std::to_string(s) + " 0\n";
  }
  writeFile(dir + "/" + name + ".arm", arm);
  writeFile(dir + "/" + name + ".var", var);
  writeFile(dir + "/" + name + ".pvtype", "Version:1\nNumPV:1\nName:index\nType:3\nNumTimes:0\n");
}

// The points "x, P(X = x)" of a probability plot file.
inline std::map<double, double> plotPoints(const std::string& path) {
  std::map<double, double> points;
  const std::string text = readFile(path);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    double x = 0;
    double p = 0;
    char rest = 0;
    if (std::sscanf(line.c_str(), "%lf, %lf%c", &x, &p, &rest) == 2) points[x] = p;
    start = end + 1;
  }
  return points;
}

}  // namespace testsupport
