// The iterative driver's options (-a, -w, -m, -c, -i) as its scan reads them.
// A value is taken only when the whole word is one acceptable number: a
// leading number followed by anything else was once read silently (-a 1e-12
// as one digit, -m 5000x as 5000), giving a run that looked right and was not.
#pragma once

#include <string>

struct IterationOptions {
  double accuracy = 1e-9;  // 10^-digits of -a
  double weight = 1.0;
  int maxiter = 300000;
  bool complementary_cdf = false;
  bool long_run = false;  // -i: the long-run distribution from the initial state
};

// Scans the command line with the driver's option string. A value that is
// not acceptable throws RunEnd: a message naming the option and the word,
// then the usage text, on standard error, exit status 1. The short form
// speaks for tarvex-iss; a program that shares the options names itself and
// gives its own usage text.
IterationOptions readIterationOptions(int argc, char** argv);
IterationOptions readIterationOptions(int argc, char** argv, const std::string& program,
                                      const std::string& usage);

// The whole word as one number, or false. Integers out of int's range are
// clamped to it.
bool wholeInt(const char* word, int& value);
bool wholeDouble(const char* word, double& value);
