// Values in the text output of show and inspect, one value on one line: a
// line break or other control character in a file's value must not start a
// line that reads as another entry.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace ebomkit {

namespace detail {
inline void AppendEscaped(std::string& out, char c, bool quoted) {
  switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '"': out += "\\\""; return;
    case '\\':
      out += quoted ? "\\\\" : "\\";
      return;
    default: break;
  }
  auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte == 0x7f) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
    return;
  }
  out += c;
}
}  // namespace detail

// Whether a byte is written otherwise than as it is (a backslash only in
// quoted text).
inline bool NeedsEscape(unsigned char byte, bool quoted) {
  return byte < 0x20 || byte == 0x7f || byte == '"' || (quoted && byte == '\\');
}

// Appends text escaped as OneLine (quoted: as QuotedText without its
// quotation marks) does; a text with nothing to escape is appended in one
// piece.
inline void AppendEscaped(std::string& out, std::string_view text, bool quoted) {
  size_t plain = 0;
  while (plain < text.size() && !NeedsEscape(static_cast<unsigned char>(text[plain]), quoted)) ++plain;
  out.append(text.data(), plain);
  for (size_t i = plain; i < text.size(); ++i) detail::AppendEscaped(out, text[i], quoted);
}

// Control characters as \n, \r, \t or \xHH and the quotation mark as \";
// a backslash stays as it is, so that Windows paths read as paths.
inline std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text, false);
  return out;
}

// The text in quotation marks, escaped as OneLine does and a backslash as
// \\, so that the quoted text reads back exactly.
inline std::string QuotedText(const std::string& text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  AppendEscaped(out, text, true);
  return out + "\"";
}

}  // namespace ebomkit
