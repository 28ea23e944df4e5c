// Values in the text output of show and inspect, one value on one line: a
// line break or other control character in a file's value must not start a
// line that reads as another entry.
#pragma once

#include <cstdio>
#include <string>

namespace ebomtool {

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

// Control characters as \n, \r, \t or \xHH and the quotation mark as \";
// a backslash stays as it is, so that Windows paths read as paths.
inline std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) detail::AppendEscaped(out, c, false);
  return out;
}

// The text in quotation marks, escaped as OneLine does and a backslash as
// \\, so that the quoted text reads back exactly.
inline std::string QuotedText(const std::string& text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (char c : text) detail::AppendEscaped(out, c, true);
  return out + "\"";
}

}  // namespace ebomtool
