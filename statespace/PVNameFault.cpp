#include "statespace/PVNameFault.h"

const char* pvNameFault(std::string_view name) {
  if (name == "." || name == "..") return "is not a file name";
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/') return "contains '/'";
    if (u < 0x20 || u == 0x7f) return "contains a control character";
  }
  return nullptr;
}
