// What the entry point checks before anything is loaded: help and version
// requests, words that only look like options, letters no component knows,
// words no component reads, repeated options, the values of the iteration
// options, the required options, -G or -s values that name a directory
// without the closing slash, and the directories the outputs go into. Each
// component still reads its own options afterwards; this only refuses,
// warns, notes, and completes a directory value, so that a misread command
// line never turns into a run that looks right.
#pragma once

#include <cstdio>
#include <deque>
#include <string>

// What sets apart the programs that share the check: the name that opens
// their messages, option letters of their own, and their texts.
struct ProgramSyntax {
  std::string name;
  std::string own_options;  // option-string form, e.g. "M:"; "" for none
  std::string usage;        // follows the reason of a refusal
  std::string help;         // for --help and -h
  std::string version;      // for --version
};

class CommandLineCheck {
 public:
  // Throws RunEnd for --help, -h and --version (standard output, status 0)
  // and for a command line that is refused (standard error, status 1).
  // Warnings and notes go to `messages`. Values completed with a slash are
  // written back into argv, pointing into words this object owns.
  CommandLineCheck(int argc, char** argv, FILE* messages);
  // The same check for another program that takes tarvex-iss's command line.
  CommandLineCheck(int argc, char** argv, FILE* messages, const ProgramSyntax& given);

  static std::string helpText();
  // "<program> <version>": the version of the results banner.
  static std::string versionText(const std::string& program);
  // The line after every usage text: where every option is described.
  static std::string helpHint(const std::string& program);
  static ProgramSyntax sequentialSyntax();

 private:
  void completeDirectories(int argc, char** argv, FILE* messages, const std::string& name);

  std::deque<std::string> completed_words_;  // stable addresses for argv
};
