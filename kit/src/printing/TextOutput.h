// The text output of the reading commands, gathered in memory and handed to
// the stream in large pieces: a stream insertion per field cost more than
// the rest of printing a large tree. Everything has reached the stream after
// Flush and when the output is destroyed.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "ebomkit/JsonWriter.h"
#include "printing/TextEscape.h"
#include "printing/TreeIndent.h"
#include "reading/TextConversion.h"

namespace ebomkit {

class TextOutput {
 public:
  explicit TextOutput(std::ostream& out) : out_(out) {}
  ~TextOutput() { Flush(); }
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  TextOutput& operator<<(std::string_view text) {
    text_ += text;
    return *this;
  }
  TextOutput& operator<<(char c) {
    text_ += c;
    return *this;
  }
  // A decimal count.
  TextOutput& operator<<(size_t n) {
    text_ += std::to_string(n);
    return *this;
  }
  // A value on one line, escaped as OneLine does.
  void OneLine(std::string_view text) { AppendEscaped(text_, text, false); }
  // A null-terminated UTF-16 text, as OneLine writes its UTF-8.
  void OneLine(const char16_t* units) {
    static const PlainAscii kPlain = [] {
      PlainAscii plain{};
      for (int c = 1; c < 0x80; ++c) plain[c] = !NeedsEscape(static_cast<unsigned char>(c), false);
      return plain;
    }();
    const size_t taken = AppendPlainAscii(text_, units, kPlain);
    if (units[taken] == 0) return;
    std::string rest;
    AppendUtf8(rest, units + taken, std::char_traits<char16_t>::length(units + taken));
    AppendEscaped(text_, rest, false);
  }
  // A value in quotation marks, as QuotedText writes it.
  void Quoted(std::string_view text) {
    text_ += '"';
    AppendEscaped(text_, text, true);
    text_ += '"';
  }
  void Number(double value) { AppendNumberText(text_, value); }
  void Indent(size_t depth) { AppendTreeIndent(text_, depth); }
  // Hands the gathered text to the stream once it is large; call at the end
  // of each entry.
  void EndEntry() {
    if (text_.size() >= kFlushBytes) Flush();
  }
  void Flush() {
    if (text_.empty()) return;
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  static constexpr size_t kFlushBytes = 64 * 1024;
  std::ostream& out_;
  std::string text_;
};

}  // namespace ebomkit
