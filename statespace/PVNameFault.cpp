/*
 * Scans a PV name character by character and returns the first fault found, or null when there is
 * none.
 */
#include "statespace/PVNameFault.h"

const char* pvNameFault(std::string_view name) {
  if (name == "." || name == "..") return "is not a file name";
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/') return "contains '/'";
    // The comma-separated results carry the name as one unquoted field.
    if (c == ',') return "contains ',', which would split its column in the .csv results";
    if (c == '"') return "contains '\"', which would open a quoted field in the .csv results";
    // Bytes from 0x80 up, as in UTF-8 names, are not control characters and pass.
    if (u < 0x20 || u == 0x7f) return "contains a control character";
  }
  return nullptr;
}
