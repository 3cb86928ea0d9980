// The command-line check of the distributed solver: tarvex-iss's own check
// (help and version, refused values and --words, warnings about unknown
// letters, required options, directories without their slash), with -M as
// a letter of this program and its name and usage text in the messages.
#pragma once

#include <memory>

class CommandLineCheck;

// Collective: every rank checks the same words and comes to the same
// decision; rank 0 alone writes the messages. A refused command line (and
// --help, --version) ends the run on every rank. The returned check owns
// the directory values it completed, which argv points into: keep it for
// the whole run. `argc` counts the words before "--" only.
std::unique_ptr<CommandLineCheck> checkMpiCommandLine(int argc, char** argv, int rank);
