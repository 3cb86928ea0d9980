// The ways loading or re-reading the state-space files ends the run: each
// throws a RunEnd with its message, its stream and exit status 1. `where` is
// the line that says where in the file the fault was found (see
// TokenReader::describePosition); it follows the message on standard error.
#pragma once

#include <cstddef>
#include <string>

// A ".det" marker file exists: the model has deterministic activities.
[[noreturn]] void fail_deterministic_model();
// The ".arm" file at `path` cannot be opened when the state level is built.
[[noreturn]] void fail_unreadable_arm_file(const std::string& path);
// The ".arm" header gives exactly one state.
[[noreturn]] void fail_one_state();
[[noreturn]] void fail_corrupt_arm_file(const std::string& where = {});
[[noreturn]] void fail_corrupt_var_file(const std::string& where = {});
[[noreturn]] void fail_missing_row(const std::string& where = {});
// An input file that exists but is not a regular file.
[[noreturn]] void fail_not_regular_file(const std::string& path);

// Throws std::bad_alloc (the out-of-memory end of the run) at once when
// `bytes`, the size that a file's header implies, is more than the machine's
// physical memory: no allocation is attempted that cannot succeed.
void require_plausible_allocation(double bytes);
