// Compares the bytes of a file, as they are read, with the text the module's
// XML writer would produce for the parse events of the same file: the fixed
// header, every start tag on a line of its own with its attributes sorted by
// name and written ` Name = "value"`, "/>" for an element without content,
// end tags directly after the last child, the writer's escapes (the four
// markup characters and carriage return; in attribute values also tab and
// line feed), and the file ending in two line feeds. The first difference ends
// the comparison; its place and what was expected there are kept.
//
// The parser's input stream hands every chunk it reads to Feed; the handler
// describes each event with the Expect calls. Bytes are held only until they
// have been compared, so memory stays at the parser's read-ahead.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

namespace ebomkit {

class LayoutComparator {
 public:
  // How the writer escapes a piece of text.
  enum Escape { kAsIs, kText, kAttribute };

  struct Difference {
    unsigned long long line = 0;
    unsigned long long column = 0;
    std::string expected;  // a short excerpt, as readable text
    std::string found;
  };

  bool Active() const { return active_; }
  // Stops comparing (the file is not one the writer's layout applies to).
  void Stop();
  // The first difference, once one was found.
  const Difference* First() const { return found_ ? &difference_ : nullptr; }

  // Bytes as the parser reads them.
  void Feed(const char* bytes, size_t count);

  // The parse events, in order.
  void StartDocument();
  // attributes: (name, value) pairs as the parser reports them.
  void StartElement(const XMLCh* name, std::vector<std::pair<const XMLCh*, const XMLCh*>>& attributes);
  void EndElement(const XMLCh* name, bool topLevel);
  void Characters(const XMLCh* chars, size_t length);
  void ProcessingInstruction(const XMLCh* target, const XMLCh* data, bool topLevel);
  // After the parse ended well: the final line feeds, then the end of the file.
  void EndDocument();

 private:
  void CloseStartTag();
  void FlushHeldNewline();
  // Compare the next bytes with an ASCII text, or with the UTF-8 of UTF-16
  // text (escaped as the writer escapes); false after a difference.
  bool Literal(const char* text, size_t length);
  bool Literal(const char* text) { return Literal(text, std::char_traits<char>::length(text)); }
  bool CompareLiteral(const char* text, size_t length);
  bool Units(const XMLCh* text, size_t length, Escape escape);
  bool Units(const XMLCh* text, Escape escape);  // up to its NUL
  void Advance(const char* from, const char* end);
  void Mismatch(const std::string& expected);

  bool active_ = true;
  bool found_ = false;
  Difference difference_;

  std::string bytes_;  // read, not yet compared
  size_t next_ = 0;    // first byte of bytes_ not yet compared
  unsigned long long line_ = 1;
  unsigned long long column_ = 1;

  bool startTagOpen_ = false;
  bool heldNewline_ = false;  // a text's last line feed, which opens the next start tag
};

}  // namespace ebomkit
