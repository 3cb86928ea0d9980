// The ways loading or re-reading the state-space files ends the run: each
// throws a RunEnd with its message, its stream and exit status 1.
#pragma once

#include <string>

// A ".det" marker file exists: the model has deterministic activities.
[[noreturn]] void fail_deterministic_model();
// The ".arm" file at `path` cannot be opened when the state level is built.
[[noreturn]] void fail_unreadable_arm_file(const std::string& path);
// The ".arm" header gives exactly one state.
[[noreturn]] void fail_one_state();
[[noreturn]] void fail_corrupt_arm_file();
[[noreturn]] void fail_corrupt_var_file();
[[noreturn]] void fail_missing_row();
