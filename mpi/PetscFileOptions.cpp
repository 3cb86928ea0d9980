#include "mpi/PetscFileOptions.h"

#include <cctype>
#include <sstream>
#include <string>

#include <petscsys.h>

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool isViewerOption(const std::string& name) {
  return endsWith(name, "_view") || name.find("_monitor") != std::string::npos ||
         name == "log_view" || name.rfind("log_view_", 0) == 0;
}

// The file of a viewer value "[type]:file[:format[:mode]]"; "" when the
// value names none (standard output, a draw window, a type alone).
std::string viewerFile(const std::string& value) {
  const std::size_t first = value.find(':');
  if (first == std::string::npos) return "";
  const std::size_t second = value.find(':', first + 1);
  return value.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

struct OptionFile {
  std::string option;  // without its dash
  std::string file;
};

std::vector<OptionFile> optionFiles() {
  std::vector<OptionFile> files;
  char* all = nullptr;
  if (PetscOptionsGetAll(nullptr, &all) != 0 || all == nullptr) return files;
  // "-name value -name -name value ...": a value is the word after an
  // option that does not itself start an option.
  std::istringstream words{std::string(all)};
  PetscFree(all);
  std::string word;
  std::string option;
  while (words >> word) {
    if (word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1])) &&
        word[1] != '.') {
      option = word.substr(1);
      continue;
    }
    if (option.empty()) continue;
    std::string file;
    if (isViewerOption(option)) file = viewerFile(word);
    if (option == "history") file = word;
    if (!file.empty()) files.push_back({option, file});
    option.clear();
  }
  return files;
}

}  // namespace

std::vector<NamedPath> petscOptionFiles() {
  std::vector<NamedPath> files;
  for (const OptionFile& named : optionFiles()) {
    files.push_back({"file of PETSc option -" + named.option, named.file});
  }
  return files;
}

void forgetPetscOptionFiles() {
  for (const OptionFile& named : optionFiles()) {
    PetscOptionsClearValue(nullptr, ("-" + named.option).c_str());
  }
}
