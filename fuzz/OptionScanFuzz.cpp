// The four option scans over arbitrary argument vectors (words separated by
// NUL bytes): none may crash, read outside the vector or leave it changed.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/OptionScan.h"
#include "base/RunEnd.h"
#include "solver/BaseStateLevelSolver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest = fuzzsupport::asText(data, size);
  std::vector<std::string> words = {"tarvex-iss"};
  while (!rest.empty() && words.size() < 64) words.emplace_back(fuzzsupport::splitAtNul(rest));
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::vector<char*> before = argv;
  const int argc = static_cast<int>(words.size());

  for (const char* options : {"G:E:", "j", "D:P:G:S:s:E:d:o:v::K:O:", "a:w:m:c"}) {
    scanOptions(argc, argv.data(), options, [](int, const char* value) {
      if (value != nullptr) (void)std::string(value);
      return true;
    });
    if (argv != before) std::abort();
  }
  try {
    // Without a state level the constructors only read their options.
    BaseStateLevelSolver* solver =
        BaseStateLevelSolver::createStateLevelSolver(nullptr, argc, argv.data());
    delete solver;
  } catch (const RunEnd&) {
  }
  if (argv != before) std::abort();
  return 0;
}
