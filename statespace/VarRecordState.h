// The state number that opens the first record of a ".var" file, read from
// the token that ended the name list; shared by the sequential reader and
// the distributed one.
#pragma once

#include <string_view>

// Taken from the token's leading digits (an optional sign first, as an
// unsigned conversion would allow); 1 when there are no digits, and 0 (an
// invalid state) when the number cannot be a state.
int firstRecordState(std::string_view token);
