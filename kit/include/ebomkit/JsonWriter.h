// Writes JSON text as it goes, indented by two spaces (or compact, with no
// white space at all), without building a tree first: the output of a tree of
// any depth needs no recursion. Strings are written as UTF-8; malformed UTF-8
// is replaced by U+FFFD. The text is
// gathered and handed to the stream in large pieces (a stream insertion per
// token cost more than the rest of a large tree's output); everything has
// reached the stream once the outermost object or array is closed, after
// Finish and when the writer is destroyed.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ebomkit/KitApi.h"

namespace ebomkit {

class EBOMKIT_API JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out, bool compact = false) : out_(out), compact_(compact) {}
  ~JsonWriter() { Flush(); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The key of the next value inside an object.
  void Key(std::string_view key);
  void String(std::string_view text);
  // A text that may be absent: null when it is.
  void StringOrNull(const std::string* text);
  // The same for a null-terminated UTF-16 text, as String writes its UTF-8.
  void StringOrNull(const char16_t* units);
  // Key and text in one call.
  void Field(std::string_view key, std::string_view text) {
    Key(key);
    String(text);
  }
  void Number(double value);
  // A finite number as the shortest text that a JSON reader reads back as
  // the same double, the sign of -0 kept ("-0.0"): for values that must
  // survive a round trip bit for bit.
  void ExactNumber(double value);
  // An array of numbers on one line, as for a position matrix.
  void NumberArray(const double* values, size_t count);
  void Integer(long long value);
  void Bool(bool value);
  void Null();
  // Ends the document with a line feed.
  void Finish() {
    text_ += '\n';
    Flush();
  }

 private:
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  void Indent();
  void Quoted(std::string_view text);
  void Flush();
  // Hands the gathered text to the stream once it is large.
  void MaybeFlush() {
    if (text_.size() >= kFlushBytes) Flush();
  }

  static constexpr size_t kFlushBytes = 64 * 1024;
  std::ostream& out_;
  std::string text_;
  // One entry per open object or array: true once it holds a value.
  std::vector<char> filled_;
  bool afterKey_ = false;
  bool compact_;
};

// The shortest text that reads back as the same double ("12.5", "-40", "0").
EBOMKIT_API std::string NumberText(double value);
// The same appended to out.
EBOMKIT_API void AppendNumberText(std::string& out, double value);

}  // namespace ebomkit
