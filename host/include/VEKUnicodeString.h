// VEKUnicodeString: the host's text type. Holds UTF-16; converts exactly to and
// from UTF-8 (surrogate pairs become one 4-byte sequence). Positions and lengths
// count UTF-16 code units from 0.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "VEKHostTypes.h"

class VEK_EXPORT VEKUnicodeString {
 public:
  VEKUnicodeString() = default;
  // From a UTF-8 C text; null gives the empty text. Malformed UTF-8 becomes U+FFFD.
  VEKUnicodeString(const char* utf8);  // NOLINT(google-explicit-constructor)
  explicit VEKUnicodeString(std::u16string units) : text_(std::move(units)) {}
  // A copy takes the text; what an earlier ConvertToChar or ConvertToWChar
  // of the source gave stays the source's.
  VEKUnicodeString(const VEKUnicodeString& o) : text_(o.text_) {}
  VEKUnicodeString(VEKUnicodeString&&) noexcept = default;
  VEKUnicodeString& operator=(const VEKUnicodeString& o) {
    text_ = o.text_;
    return *this;
  }
  VEKUnicodeString& operator=(VEKUnicodeString&&) noexcept = default;
  VEKUnicodeString& operator=(const char* utf8);
  ~VEKUnicodeString() = default;

  bool operator==(const VEKUnicodeString& o) const { return text_ == o.text_; }
  bool operator!=(const VEKUnicodeString& o) const { return text_ != o.text_; }
  VEKUnicodeString operator+(const VEKUnicodeString& o) const;
  VEKUnicodeString& operator+=(const VEKUnicodeString& o);
  VEKUnicodeString& Append(const VEKUnicodeString& o) { return *this += o; }
  // Appends one UTF-16 code unit.
  VEKUnicodeString& AppendUnit(char16_t unit);

  // Number of UTF-16 code units; 0 for an empty text.
  int GetLengthInChar() const { return static_cast<int>(text_.size()); }
  // Number of bytes of the UTF-8 form; 0 for an empty text.
  int GetLengthInByte() const;

  // UTF-8 C text, valid while the string is unchanged.
  const char* ConvertToChar() const;
  // Writes the UTF-8 form and a terminating NUL into buffer (which must hold
  // 4 * GetLengthInChar() + 1 bytes); byteCount receives the bytes without the NUL.
  void ConvertToUTF8(char* buffer, int& byteCount) const;
  // Writes the UTF-16 units and a terminating zero (buffer holds
  // GetLengthInChar() + 1 units); unitCount receives the units without the zero.
  void ConvertToUTF16(char16_t* buffer, int& unitCount) const;
  // Replaces the text by count units (count < 0: up to the first zero unit).
  void BuildFromUTF16(const char16_t* units, int count);
  // Wide text (UTF-32 on this platform); valid while the string is unchanged.
  const wchar_t* ConvertToWChar() const;
  void BuildFromWChar(const wchar_t* text);
  // Decimal conversions with a printf/scanf format ("%d").
  void BuildFromNum(int value, const char* format = "%d");
  // Non-zero when a number was read.
  int ConvertToNum(int* value, const char* format = "%d") const;

  // 0-based position of text at or after start (mode 2: the last occurrence);
  // negative when absent.
  int SearchSubString(const VEKUnicodeString& text, int start = 0, int mode = 0) const;
  VEKUnicodeString SubString(int start, int length) const;
  void Remove(int start, int length);
  // Resize(0) empties the text; a larger size pads with U+0020.
  void Resize(int length);
  // Replaces the first occurrence of oldText; -1 when none was left.
  int ReplaceSubString(const VEKUnicodeString& oldText, const VEKUnicodeString& newText);

  // Direct access to the UTF-16 units (module side).
  const std::u16string& Units() const { return text_; }
  std::u16string& Units() { return text_; }
  bool IsEmpty() const { return text_.empty(); }

 private:
  // Where ConvertToChar and ConvertToWChar keep what they give, made on first
  // use: most texts are never converted, and two empty strings in every text
  // more than doubled its size (a loaded model holds millions of texts).
  struct Conversions {
    std::string utf8;
    std::wstring wide;
  };
  Conversions& Converted() const;

  std::u16string text_;
  mutable std::unique_ptr<Conversions> conversions_;
};

// Exact UTF conversions used throughout the module.
VEK_EXPORT std::string VEKUtf16ToUtf8(const std::u16string& units);
VEK_EXPORT std::u16string VEKUtf8ToUtf16(const std::string& bytes);
// Encodes count UTF-16 units as UTF-8 into out (room for 3 bytes a unit);
// returns the number of bytes written. A lone surrogate becomes U+FFFD.
VEK_EXPORT size_t VEKEncodeUtf8(const char16_t* units, size_t count, char* out);

// Position of the first unit of units that an XML 1.0 file cannot hold, not
// even as a character reference (U+0000-U+001F other than tab, line feed and
// carriage return; U+FFFE; U+FFFF; a surrogate without its other half), or
// std::u16string::npos when there is none. A file holding one would never
// load again.
VEK_EXPORT size_t VEKFindNonXmlChar(const std::u16string& units);
inline bool VEKIsXmlText(const std::u16string& units) {
  return VEKFindNonXmlChar(units) == std::u16string::npos;
}
