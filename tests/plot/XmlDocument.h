// A small, strict XML reader for the tests: it accepts a well-formed
// document (declaration, comments, elements, attributes, character data and
// the predefined and numeric entities) and refuses anything else, so that a
// chart that parses here is well-formed XML.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plottest {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<XmlElement> children;
  std::string text;  // the element's own character data, entities resolved

  std::string attribute(const std::string& key) const;
  // This element and all below it, depth first, that satisfy `match`.
  std::vector<const XmlElement*> findAll(
      const std::function<bool(const XmlElement&)>& match) const;
  // Those of class `cls` (one word of the class attribute).
  std::vector<const XmlElement*> byClass(const std::string& cls) const;
};

// On failure returns false and sets `error` to the offset and what is wrong.
bool parseXml(std::string_view text, XmlElement& root, std::string& error);

}  // namespace plottest
