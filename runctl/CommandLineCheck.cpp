#include "runctl/CommandLineCheck.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/OptionScan.h"
#include "base/ProgramVersion.h"
#include "base/RunEnd.h"
#include "solver/ISSSolver.h"
#include "solver/IterationOptions.h"
#include "solver/LongRunReport.h"

namespace {

// Every component's letters at once: G:E: (state level), j (method),
// D:P:G:S:s:E:d:o:v::K:O:x:V: (solver base), a:w:m:ci (iterative driver).
constexpr const char* kAllOptions = "G:E:jD:P:S:s:d:o:v::K:O:x:V:a:w:m:ci";
constexpr const char* kBaseOptions = "D:P:G:S:s:E:d:o:v::K:O:x:V:";
constexpr const char* kStateLevelOptions = "G:E:";

constexpr const char* kHelp =
    "Usage: tarvex-iss -P <project> -S <study> -E <experiment> -G <ssg dir>/ -s <solver dir>/ "
    "[options]\n"
    "Computes the steady-state vector of a Markov chain stored as flat files and\n"
    "evaluates its reward variables. Values are separate words, except for -v.\n"
    "\n"
    "Required:\n"
    "  -P <project>      project name\n"
    "  -S <study>        study name\n"
    "  -E <experiment>   experiment name: the files <ssg dir>/<experiment>.arm, .var, .pvtype\n"
    "  -G <ssg dir>/     directory of the state-space files\n"
    "  -s <solver dir>/  the solver's directory: plot files, comment file\n"
    "Iteration:\n"
    "  -j                Jacobi instead of SOR (default: SOR, Gauss-Seidel with weight 1)\n"
    "  -a <digits>       accuracy 10^-digits on the largest change of a component,\n"
    "                    a whole number of at least 1 (default 9: 1e-09; -a 12 for 1e-12)\n"
    "  -w <weight>       relaxation weight, a finite number above 0 (default 1);\n"
    "                    SOR diverges with a weight of 2 or more\n"
    "  -m <count>        maximum number of iterations (default 300000)\n";

// After the -i lines, which the distributed solver's help shares.
constexpr const char* kHelpOutput =
    "Output:\n"
    "  -o <file>         results text file (default: standard output); the comma-separated\n"
    "                    results go to the same name with .txt replaced by .csv\n"
    "  -O <file>         state-occupancy file (state, probability), states from 0\n"
    "  -d <file>         debug file (banner and settings)\n"
    "  -x <file>         JSON record of the run: settings, outcome, residual, phase times,\n"
    "                    each variable's mean, variance and distribution, full precision\n"
    "  -V <file>         the steady-state vector: one 'state, probability' line per state\n"
    "                    (states from 0), each probability with every digit it needs\n"
    "  -c                plot P(X>x) instead of P(X<=x)\n"
    "  -K <file>         comment file under the solver directory, copied into the banner\n"
    "  -v[N]             progress lines every N iterations in the results (glued: -v10;\n"
    "                    -v alone: every iteration; default 0: none)\n"
    "  -D <value>        results-database switch (accepted, without effect)\n"
    "Other:\n"
    "  -h, --help        this text\n"
    "  --version         the program's name and version\n"
    "\n"
    "Exit status: 0 when the run ends (also without convergence: see the results),\n"
    "1 when the command line, the input or the chain is refused, or an output file\n"
    "cannot be written.\n";

std::string usageWithReason(const ProgramSyntax& syntax, const std::string& reason) {
  return syntax.name + ": " + reason + "\n" + syntax.usage;
}

// A level given as the word after a bare -v is never read (the level must
// be glued): a number there is what the user meant as the level.
bool isLevel(const char* word) {
  if (*word == '\0') return false;
  for (const char* at = word; *at != '\0'; ++at) {
    if (*at < '0' || *at > '9') return false;
  }
  return true;
}

std::string quotedList(const std::vector<std::string>& words) {
  std::string list;
  for (const std::string& word : words) list += (list.empty() ? "'" : ", '") + word + "'";
  return list;
}

// Walks the words as the scanners do (non-option words and the word after
// "--" are passed over), every component's letters at once. A letter no
// component knows is refused: the letters after it in the same word are
// read as other options, and their values as files ("-epsilon": -s gets
// "ilon"). A program's own letter must have its value as a separate word:
// the shared scanners do not know the letter and would read a glued value
// as their own letters ("-Mjacobi": -o gets "bi"), so that is refused too.
// What the scanners silently pass over is named in a warning: a level after
// a bare -v, words that are neither options nor values, and an option given
// again with another value (the last one is used).
void checkWords(int argc, char** argv, FILE* messages, const ProgramSyntax& syntax) {
  const std::string all_options = kAllOptions + syntax.own_options;
  const char* name = syntax.name.c_str();
  std::vector<std::string> unread;
  std::vector<std::pair<char, std::vector<std::string>>> values;  // in order of first use
  auto record = [&values](char letter, const std::string& value) {
    for (auto& [seen, list] : values) {
      if (seen == letter) {
        list.push_back(value);
        return;
      }
    }
    values.push_back({letter, {value}});
  };
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (std::strcmp(word, "--") == 0) {
      if (i + 1 < argc) unread.push_back(argv[i + 1]);
      ++i;
      continue;
    }
    if (word[0] != '-' || word[1] == '\0') {
      unread.push_back(word);
      continue;
    }
    for (const char* at = word + 1; *at != '\0'; ++at) {
      const char letter = *at;
      const char* entry = letter == ':' ? nullptr : std::strchr(all_options.c_str(), letter);
      if (entry == nullptr) {
        // Every unknown letter up to the first that takes a value, and what
        // that value would have been.
        std::string unknown = std::string("-") + letter;
        std::string consequence;
        for (const char* rest = at + 1; *rest != '\0'; ++rest) {
          const char* later = *rest == ':' ? nullptr : std::strchr(all_options.c_str(), *rest);
          if (later == nullptr) {
            unknown += std::string(", -") + *rest;
            continue;
          }
          if (later[1] != ':') continue;
          const std::string value = rest[1] != '\0' ? rest + 1 : (i + 1 < argc ? argv[i + 1] : "");
          consequence = std::string(": the rest of the word would give -") + *rest +
                        " the value '" + value + "'";
          break;
        }
        const bool several = unknown.size() > 2;
        throw RunEnd(stderr,
                     usageWithReason(syntax, std::string(several ? "unknown option letters "
                                                                 : "unknown option letter ") +
                                                 unknown + " in '" + word + "'" + consequence),
                     1);
      }
      if (entry[1] != ':') continue;
      const bool optional = entry[2] == ':';
      if (at[1] != '\0' && syntax.own_options.find(letter) != std::string::npos) {
        throw RunEnd(stderr,
                     usageWithReason(syntax, std::string("option -") + letter + " in '" + word +
                                                 "': give its value as a separate word (-" +
                                                 letter + " " + (at + 1) + ")"),
                     1);
      }
      if (at[1] != '\0') {
        record(letter, optional ? std::string("-") + letter + (at + 1) : std::string(at + 1));
      } else if (optional) {
        record(letter, std::string("-") + letter);
        if (i + 1 < argc && isLevel(argv[i + 1])) {
          std::fprintf(messages,
                       "%s: warning: '-%c %s': the level of -%c is read only when glued; "
                       "'%s' is not read and the level is 1 (write -%c%s)\n",
                       name, letter, argv[i + 1], letter, argv[i + 1], letter, argv[i + 1]);
          ++i;
        }
      } else if (i + 1 >= argc) {
        std::fprintf(messages, "%s: warning: option -%c at the end has no value; ignored\n", name,
                     letter);
      } else {
        record(letter, argv[++i]);  // the next word is the value
      }
      break;
    }
  }
  if (!unread.empty()) {
    std::fprintf(messages, "%s: warning: %s %s neither an option nor an option's value; ignored\n",
                 name, quotedList(unread).c_str(), unread.size() > 1 ? "are" : "is");
  }
  for (const auto& [letter, list] : values) {
    bool differ = false;
    for (const std::string& value : list) differ = differ || value != list.front();
    if (!differ) continue;
    std::fprintf(messages, "%s: warning: -%c given with the values %s; the last, '%s', is used\n",
                 name, letter, quotedList(list).c_str(), list.back().c_str());
  }
}

void refuseMissingOptions(int argc, char** argv, const ProgramSyntax& syntax) {
  bool seen[128] = {};
  scanOptions(argc, argv, kBaseOptions, [&seen](int letter, const char*) {
    if (letter > 0 && letter < 128) seen[letter] = true;
    return true;
  });
  std::string missing;
  int count = 0;
  for (char letter : {'P', 'S', 'E', 'G', 's'}) {
    if (seen[static_cast<int>(letter)]) continue;
    missing += std::string(count > 0 ? ", -" : "-") + letter;
    ++count;
  }
  if (count == 0) return;
  throw RunEnd(stderr,
               usageWithReason(syntax, std::string(count > 1 ? "missing required options " : "missing required option ") +
                               missing),
               1);
}

// A word as the user would type it back: control characters escaped.
std::string visible(const char* text) {
  std::string shown;
  for (const char* at = text; *at != '\0'; ++at) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

// The project, study and experiment names are copied into every plot file,
// whose lines they would break, and into file names.
void refuseControlCharactersInNames(int argc, char** argv, const ProgramSyntax& syntax) {
  std::string refused;  // the first such option, as the message shows it
  auto check = [&](const char* options) {
    scanOptions(argc, argv, options, [&](int letter, const char* value) {
      if (!refused.empty() || (letter != 'P' && letter != 'S' && letter != 'E')) return true;
      for (const char* at = value; *at != '\0'; ++at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c < 0x20 || c == 0x7f) {
          refused = std::string("-") + static_cast<char>(letter) + " '" + visible(value) + "'";
          break;
        }
      }
      return true;
    });
  };
  check(kStateLevelOptions);
  check(kBaseOptions);
  if (refused.empty()) return;
  throw RunEnd(stderr,
               usageWithReason(syntax, refused + ": the name contains a control character"), 1);
}

// The directory a file name leads into: what comes before its last slash.
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why files cannot be created in `directory`, or "" when they can. The
// solver directory must take new files (the plot files, and the temporaries
// every output is written through); for the other outputs the directory
// must exist.
std::string unusableDirectory(const std::string& directory, bool needs_writing) {
  struct stat info;
  if (stat(directory.c_str(), &info) != 0) return std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return std::strerror(ENOTDIR);
  if (needs_writing && access(directory.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

// A run whose files have nowhere to go is refused before the state space is
// loaded, rather than after the work, naming the directory and the reason.
void refuseMissingDirectories(int argc, char** argv, const std::string& name) {
  std::vector<std::pair<char, std::string>> last;  // the value in force of each letter
  scanOptions(argc, argv, kBaseOptions, [&last](int letter, const char* value) {
    if (letter == 0 || std::strchr("sodOxV", letter) == nullptr) return true;
    for (auto& [seen, text] : last) {
      if (seen == letter) {
        text = value;
        return true;
      }
    }
    last.emplace_back(static_cast<char>(letter), value);
    return true;
  });
  for (const auto& [letter, value] : last) {
    const std::string directory = directoryOf(value);
    const std::string reason = unusableDirectory(directory, letter == 's');
    if (reason.empty()) continue;
    throw RunEnd(stderr,
                 name + ": -" + letter + " " + value + ": the directory " + directory +
                     (letter == 's' ? " cannot take the solver's files: " : " cannot be used: ") +
                     reason + "\n",
                 1);
  }
}

bool isDirectory(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

bool exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace

std::string CommandLineCheck::helpText() {
  return std::string(kHelp) + kLongRunHelp + kHelpOutput;
}

std::string CommandLineCheck::versionText(const std::string& program) {
  // The version the results banner shows ("Version 2.5").
  return program + " " + TARVEX_VERSION + "\n";
}

std::string CommandLineCheck::helpHint(const std::string& program) {
  // The usage text lists only the common options; -j, -x and the others are in the help.
  return "Run '" + program + " --help' for a description of every option.\n";
}

ProgramSyntax CommandLineCheck::sequentialSyntax() {
  return {"tarvex-iss", "", ISSSolver::fullUsageText(), helpText(), versionText("tarvex-iss")};
}

CommandLineCheck::CommandLineCheck(int argc, char** argv, FILE* messages)
    : CommandLineCheck(argc, argv, messages, sequentialSyntax()) {}

CommandLineCheck::CommandLineCheck(int argc, char** argv, FILE* messages,
                                   const ProgramSyntax& given) {
  ProgramSyntax syntax = given;
  syntax.usage += helpHint(syntax.name);
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
      throw RunEnd(stdout, syntax.help, 0);
    }
    if (std::strcmp(word, "--version") == 0) throw RunEnd(stdout, syntax.version, 0);
  }
  // The scanners read "--jacobi" as the letters -, j, a, c, o, b, i: a
  // Jacobi run with its results in a file named "bi".
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (std::strncmp(word, "--", 2) == 0 && word[2] != '\0') {
      throw RunEnd(stderr, usageWithReason(syntax, std::string("unknown option '") + word + "'"),
                   1);
    }
  }
  checkWords(argc, argv, messages, syntax);
  const IterationOptions options =
      readIterationOptions(argc, argv, syntax.name, syntax.usage);
  if (options.weight >= 2) {
    std::fprintf(messages, "%s: warning: -w %g: with a weight of 2 or more SOR diverges\n",
                 syntax.name.c_str(), options.weight);
  }
  refuseMissingOptions(argc, argv, syntax);
  refuseControlCharactersInNames(argc, argv, syntax);
  completeDirectories(argc, argv, messages, syntax.name);
  refuseMissingDirectories(argc, argv, syntax.name);
}

// "-s out" for the directory out/ would put the plot files beside it as
// "out<experiment>.…". A value that names an existing directory and lacks the
// slash gets it, unless the name as given is meant: the state-space file
// <value><experiment>.arm, or the comment file <value><comment>, exists.
void CommandLineCheck::completeDirectories(int argc, char** argv, FILE* messages,
                                           const std::string& name) {
  struct Value {
    int word;     // index of the word holding the value
    int offset;   // where the value starts in it (a glued value)
  };
  std::vector<Value> directories;  // -G as the state level reads it, -s as the base does
  std::vector<char> letters;
  std::string experiment;
  std::string comment;
  auto collect = [&](const char* options, char wanted) {
    scanOptions(argc, argv, options, [&](int letter, const char* value) {
      if (letter == 'E') experiment = value;
      if (letter == 'K') comment = value;
      if (letter == wanted) {
        // The value ends the word that optind has just passed.
        const int word = optind - 1;
        directories.push_back({word, static_cast<int>(value - argv[word])});
        letters.push_back(wanted);
      }
      return true;
    });
  };
  collect(kStateLevelOptions, 'G');
  const std::string state_level_experiment = experiment;
  collect(kBaseOptions, 's');

  std::vector<std::pair<int, std::string>> replacements;
  for (std::size_t k = 0; k < directories.size(); ++k) {
    const Value& v = directories[k];
    const std::string value = argv[v.word] + v.offset;
    if (value.empty() || value.back() == '/' || !isDirectory(value)) continue;
    const bool literal_file_exists =
        letters[k] == 'G' ? exists(value + state_level_experiment + ".arm")
                          : !comment.empty() && exists(value + comment);
    if (literal_file_exists) continue;
    std::fprintf(messages, "%s: note: -%c %s names a directory; using %s/\n", name.c_str(),
                 letters[k], value.c_str(), value.c_str());
    replacements.emplace_back(v.word, std::string(argv[v.word], v.offset) + value + "/");
  }
  // Written only after the scans, which restore argv when they end.
  for (auto& [word, text] : replacements) {
    completed_words_.push_back(std::move(text));
    argv[word] = completed_words_.back().data();
  }
}
