/*
 * Turns XML text into an `XmlElement` tree with one recursive reader, or reports where and why it
 * refuses the text. `Reader` keeps the text, a cursor `pos_` and the last error. `document()`
 * first checks every byte of the text, then skips an optional declaration at the very start. It
 * then reads white space and comments, exactly one root element and more white space and comments,
 * and finally requires the end of the text. Each step moves `pos_` forward; on a fault `fail()`
 * records the offset and every caller passes the false upward. `parseXml` wraps this, and
 * `findAll`/`byClass` query the finished tree.
 */
#include "XmlDocument.h"

#include <cstdint>
#include <sstream>

namespace plottest {
namespace {

// Any byte of 0x80 or more counts as a name byte, so non-ASCII names pass byte by byte; their
// sequences were already checked by `validCharacters`.
bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c) {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Encodes a code point in one to four bytes; for example 0xE9 is below 0x800 and becomes 0xC3
// (0xC0 | 0xE9 >> 6) then 0xA9 (0x80 | 0x29).
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  bool document(XmlElement& root) {
    if (!validCharacters()) return false;
    if (s_.substr(0, 5) == "<?xml") {
      const size_t end = s_.find("?>");
      if (end == std::string_view::npos) return fail("unterminated declaration");
      pos_ = end + 2;
    }
    if (!misc()) return false;
    if (!element(root, 0)) return false;
    if (!misc()) return false;
    if (pos_ != s_.size()) return fail("content after the root element");
    return true;
  }

  std::string error() const { return error_; }

 private:
  // The message uses the current `pos_`, so callers that blame another offset set `pos_` first.
  bool fail(const std::string& what) {
    std::ostringstream m;
    m << "offset " << pos_ << ": " << what;
    error_ = m.str();
    return false;
  }

  // Valid UTF-8, and no character that XML 1.0 forbids.
  bool validCharacters() {
    for (size_t i = 0; i < s_.size();) {
      const unsigned char c = static_cast<unsigned char>(s_[i]);
      if (c < 0x80) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          pos_ = i;
          return fail("control character");
        }
        ++i;
        continue;
      }
      // The lead byte gives the sequence length; 0x80–0xC1 give 0 and are refused, because they
      // are continuation bytes or two-byte leads that can only encode below 0x80.
      size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      if (n == 0 || c > 0xF4 || i + n > s_.size()) {
        pos_ = i;
        return fail("invalid UTF-8");
      }
      // The lead byte keeps its low 7 − n bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
      uint32_t cp = c & (0x7F >> n);
      for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s_[i + k]);
        if ((d & 0xC0) != 0x80) {
          pos_ = i;
          return fail("invalid UTF-8");
        }
        cp = (cp << 6) | (d & 0x3F);
      }
      // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates, U+FFFE, U+FFFF
      // and anything above U+10FFFF.
      if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) ||
          cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF) {
        pos_ = i;
        return fail("invalid UTF-8 or non-character");
      }
      i += n;
    }
    return true;
  }

  void spaces() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' ||
                                s_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool comment() {
    // The search starts past the four bytes of "<!--", and the body between the markers may not
    // contain "--".
    const size_t end = s_.find("-->", pos_ + 4);
    if (end == std::string_view::npos) return fail("unterminated comment");
    if (s_.substr(pos_ + 4, end - pos_ - 4).find("--") != std::string_view::npos) {
      return fail("-- inside a comment");
    }
    pos_ = end + 3;
    return true;
  }

  // White space and comments around the root element.
  bool misc() {
    for (;;) {
      spaces();
      // Returns at the first thing after white space that is not a comment, leaving `pos_` on it.
      if (s_.substr(pos_, 4) != "<!--") return true;
      if (!comment()) return false;
    }
  }

  bool name(std::string& out) {
    if (pos_ >= s_.size() || !isNameStart(s_[pos_])) return fail("expected a name");
    const size_t start = pos_;
    while (pos_ < s_.size() && isNameChar(s_[pos_])) ++pos_;
    out = std::string(s_.substr(start, pos_ - start));
    return true;
  }

  // `pos_` sits on '&'; the name runs to the next ';'. For example "&#x41;" gives the digits "41"
  // in base 16 and appends 'A'. Only a lowercase 'x' marks hexadecimal.
  bool reference(std::string& out) {
    const size_t end = s_.find(';', pos_);
    if (end == std::string_view::npos) return fail("unterminated reference");
    const std::string_view ref = s_.substr(pos_ + 1, end - pos_ - 1);
    if (ref == "amp") {
      out += '&';
    } else if (ref == "lt") {
      out += '<';
    } else if (ref == "gt") {
      out += '>';
    } else if (ref == "quot") {
      out += '"';
    } else if (ref == "apos") {
      out += '\'';
    } else if (ref.size() > 1 && ref[0] == '#') {
      const bool hex = ref[1] == 'x';
      const std::string digits(ref.substr(hex ? 2 : 1));
      if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF"
                                                         : "0123456789") != std::string::npos) {
        return fail("bad character reference");
      }
      appendUtf8(out, static_cast<uint32_t>(std::stoul(digits, nullptr, hex ? 16 : 10)));
    } else {
      return fail("unknown entity &" + std::string(ref) + ";");
    }
    pos_ = end + 1;
    return true;
  }

  bool attributeValue(std::string& out) {
    if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) {
      return fail("expected a quoted attribute value");
    }
    const char quote = s_[pos_++];
    // The value is kept as written, apart from references; the other quote character may appear
    // inside it.
    while (pos_ < s_.size() && s_[pos_] != quote) {
      if (s_[pos_] == '<') return fail("< in an attribute value");
      if (s_[pos_] == '&') {
        if (!reference(out)) return false;
      } else {
        out += s_[pos_++];
      }
    }
    if (pos_ >= s_.size()) return fail("unterminated attribute value");
    ++pos_;
    return true;
  }

  bool element(XmlElement& e, int depth) {
    // Bounds the recursion at 200 levels below the root.
    if (depth > 200) return fail("nesting too deep");
    if (pos_ >= s_.size() || s_[pos_] != '<') return fail("expected an element");
    ++pos_;
    if (!name(e.name)) return false;
    for (;;) {
      // `before` marks where the previous name or value ended, so `<a b="1"c="2">` fails because
      // no white space moved `pos_`.
      const size_t before = pos_;
      spaces();
      if (pos_ >= s_.size()) return fail("unterminated start tag");
      if (s_.substr(pos_, 2) == "/>") {
        pos_ += 2;
        return true;
      }
      if (s_[pos_] == '>') {
        ++pos_;
        break;
      }
      if (pos_ == before) return fail("expected white space before an attribute");
      std::string key;
      if (!name(key)) return false;
      spaces();
      if (pos_ >= s_.size() || s_[pos_] != '=') return fail("expected =");
      ++pos_;
      spaces();
      std::string value;
      if (!attributeValue(value)) return false;
      // `emplace` reports false for a key already present, so a repeated attribute is refused.
      if (!e.attributes.emplace(key, value).second) return fail("repeated attribute " + key);
    }
    // Character data of the element is appended to `text` across its children, with the white
    // space between them included.
    for (;;) {
      if (pos_ >= s_.size()) return fail("unclosed element " + e.name);
      if (s_.substr(pos_, 2) == "</") {
        pos_ += 2;
        std::string closing;
        if (!name(closing)) return false;
        spaces();
        if (closing != e.name) return fail("</" + closing + "> closes <" + e.name + ">");
        if (pos_ >= s_.size() || s_[pos_] != '>') return fail("expected >");
        ++pos_;
        return true;
      }
      if (s_.substr(pos_, 4) == "<!--") {
        if (!comment()) return false;
      } else if (s_[pos_] == '<') {
        e.children.emplace_back();
        if (!element(e.children.back(), depth + 1)) return false;
      } else if (s_[pos_] == '&') {
        if (!reference(e.text)) return false;
      } else if (s_[pos_] == '>' && s_.substr(pos_ >= 2 ? pos_ - 2 : 0, 2) == "]]") {
        return fail("]]> in character data");
      } else {
        e.text += s_[pos_++];
      }
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

std::string XmlElement::attribute(const std::string& key) const {
  const auto it = attributes.find(key);
  return it == attributes.end() ? std::string() : it->second;
}

std::vector<const XmlElement*> XmlElement::findAll(
    const std::function<bool(const XmlElement&)>& match) const {
  std::vector<const XmlElement*> found;
  // Depth first, in document order.
  std::function<void(const XmlElement&)> walk = [&](const XmlElement& e) {
    if (match(e)) found.push_back(&e);
    for (const XmlElement& child : e.children) walk(child);
  };
  walk(*this);
  return found;
}

std::vector<const XmlElement*> XmlElement::byClass(const std::string& cls) const {
  return findAll([&](const XmlElement& e) {
    // The class attribute is split on white space, and a match needs one whole word equal to
    // `cls`.
    std::istringstream words(e.attribute("class"));
    std::string word;
    while (words >> word) {
      if (word == cls) return true;
    }
    return false;
  });
}

bool parseXml(std::string_view text, XmlElement& root, std::string& error) {
  Reader reader(text);
  // Clears `root` so that a reused object keeps nothing from before; after a failure it may hold a
  // partial tree.
  root = XmlElement{};
  if (reader.document(root)) return true;
  error = reader.error();
  return false;
}

}  // namespace plottest
