// Whether a performance-variable name from a ".var" file can be used; shared
// by the sequential reader and the distributed one. Names become parts of
// plot file names in the solver directory, so they must stay one plain file
// name component, and fields of the comma-separated results.
#pragma once

#include <string_view>

// Why the name cannot be used ("contains '/'", …), or null when it can.
const char* pvNameFault(std::string_view name);
