#include "ebomkit/JsonWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "printing/TreeIndent.h"
#include "reading/TextConversion.h"

namespace ebomkit {

void AppendNumberText(std::string& out, double value) {
  if (value == 0.0) {  // also for -0
    out += '0';
    return;
  }
  char text[64];
  // A whole number under 100,000 in magnitude is written as the integer:
  // its shortest text is the fixed one (five digits tie with "1e+04", and
  // the tie goes to fixed), and the integer conversion costs a fraction of
  // the double's. Rotations of 1 and -1 and many translations are such.
  if (value > -1e5 && value < 1e5) {
    const int whole = static_cast<int>(value);
    if (whole == value) {
      auto result = std::to_chars(text, text + sizeof text, whole);
      out.append(text, result.ptr);
      return;
    }
  }
  auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

std::string NumberText(double value) {
  std::string out;
  AppendNumberText(out, value);
  return out;
}

void JsonWriter::Flush() {
  if (text_.empty()) return;
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

// The indentation stops growing past kMaxIndentLevels, so that the text of a
// very deep tree grows with its size, not with the square of its depth.
void JsonWriter::Indent() {
  if (compact_) return;
  // A line feed and the deepest indentation, of which each line takes the
  // start it needs.
  static const std::string kLine = '\n' + std::string(2 * kMaxIndentLevels, ' ');
  size_t levels = std::min(filled_.size(), kMaxIndentLevels);
  text_.append(kLine.data(), 1 + 2 * levels);
}

void JsonWriter::BeforeValue() {
  MaybeFlush();
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (filled_.empty()) return;
  if (filled_.back()) text_ += ',';
  filled_.back() = 1;
  Indent();
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  text_ += bracket;
  filled_.push_back(0);
}

void JsonWriter::Close(char bracket) {
  bool filled = filled_.back() != 0;
  filled_.pop_back();
  if (filled) Indent();
  text_ += bracket;
  if (filled_.empty()) Flush();  // the outermost value is complete
}

namespace {

// The bytes a JSON string holds as they are: printable ASCII but the
// quotation mark and the backslash. A table keeps the check to one load per
// byte.
const std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

}  // namespace

// Plain printable ASCII is written as it is; anything else goes through the
// library's escaping, which also replaces malformed UTF-8.
void JsonWriter::Quoted(std::string_view text) {
  bool plain = true;
  for (char c : text) {
    if (!kPlain[static_cast<unsigned char>(c)]) {
      plain = false;
      break;
    }
  }
  if (plain) {
    text_ += '"';
    text_ += text;
    text_ += '"';
  } else {
    text_ += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  afterKey_ = true;
  // A short plain key (the printers' own keys are) goes out in one piece
  // with its quotation marks and colon: a tree has a dozen keys per record.
  char piece[40];
  if (key.size() + 4 <= sizeof piece &&
      std::all_of(key.begin(), key.end(), [](char c) { return kPlain[static_cast<unsigned char>(c)]; })) {
    piece[0] = '"';
    std::copy(key.begin(), key.end(), piece + 1);
    piece[key.size() + 1] = '"';
    piece[key.size() + 2] = ':';
    piece[key.size() + 3] = ' ';
    text_.append(piece, key.size() + (compact_ ? 3 : 4));
    return;
  }
  Quoted(key);
  text_ += ':';
  if (!compact_) text_ += ' ';
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  Quoted(text);
}

void JsonWriter::StringOrNull(const std::string* text) {
  if (text) {
    String(*text);
  } else {
    Null();
  }
}

// A plain ASCII text goes from the units straight into the output; any
// other is converted whole and written as String writes it.
void JsonWriter::StringOrNull(const char16_t* units) {
  if (!units) {
    Null();
    return;
  }
  BeforeValue();
  const size_t start = text_.size();
  text_ += '"';
  static const PlainAscii kPlainAscii = [] {
    PlainAscii plain{};
    for (int c = 0; c < 0x80; ++c) plain[c] = kPlain[c];
    return plain;
  }();
  const size_t taken = AppendPlainAscii(text_, units, kPlainAscii);
  if (units[taken] == 0) {
    text_ += '"';
    return;
  }
  text_.resize(start);
  std::string whole;
  AppendUtf8(whole, units, std::char_traits<char16_t>::length(units));
  Quoted(whole);
}

void JsonWriter::Number(double value) {
  BeforeValue();
  if (std::isfinite(value)) {
    AppendNumberText(text_, value);
  } else {
    text_ += "null";  // JSON has no infinities or NaN
  }
}

void JsonWriter::ExactNumber(double value) {
  BeforeValue();
  if (value == 0.0) {
    // "-0" reads back as the integer 0; "-0.0" as the double -0.
    text_ += std::signbit(value) ? "-0.0" : "0";
    return;
  }
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  text_.append(text, result.ptr);
}

void JsonWriter::NumberArray(const double* values, size_t count) {
  BeforeValue();
  text_ += '[';
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) {
      text_ += ',';
      if (!compact_) text_ += ' ';
    }
    if (std::isfinite(values[i])) {
      AppendNumberText(text_, values[i]);
    } else {
      text_ += "null";
    }
  }
  text_ += ']';
}

void JsonWriter::Integer(long long value) {
  BeforeValue();
  char text[24];
  auto result = std::to_chars(text, text + sizeof text, value);
  text_.append(text, result.ptr);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
}

}  // namespace ebomkit
