// A whole run in a scratch directory over a tiny state space: the input is
// the ".arm" text, NUL, the ".var" text, NUL, the ".pvtype" text. The run
// ends normally or with a RunEnd; either way no temporary file is left.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "report/StagedOutput.h"
#include "base/RunEnd.h"
#include "runctl/CommandLineCheck.h"
#include "runctl/RunSequence.h"
#include "solver/BaseStateLevelSolver.h"
#include "statespace/BaseStateLevel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = fuzzsupport::scratchDir();
  std::string_view rest = fuzzsupport::asText(data, size);
  const bool jacobi = !rest.empty() && (rest.front() & 1) != 0;
  if (!rest.empty()) rest.remove_prefix(1);
  fuzzsupport::writeFile(dir + "r.arm", fuzzsupport::splitAtNul(rest));
  fuzzsupport::writeFile(dir + "r.var", fuzzsupport::splitAtNul(rest));
  fuzzsupport::writeFile(dir + "r.pvtype", rest);

  std::vector<std::string> words = {"tarvex-iss", "-P", "p", "-S", "s", "-E", "r", "-G", dir,
                                    "-s", dir, "-o", dir + "out.txt", "-O", dir + "occ.txt",
                                    "-V", dir + "vec.txt", "-m", "200"};
  if (jacobi) words.push_back("-j");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  RunObjects objects;
  try {
    runSequence(static_cast<int>(words.size()), argv.data(), objects);
  } catch (const RunEnd&) {
    discardStagedOutputs();
  }
  delete objects.solver;
  delete objects.level;
  delete objects.check;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".tmp") != std::string::npos) std::abort();
  }
  return 0;
}
