// The byte-class tables of VEKInputScanner's markup scan, and where that scan
// stands in a feed. Built once, before main; read by every scan.
#pragma once

#include <cstddef>

// For each state of the markup scan, the bytes it passes over: ASCII other
// than NUL, line ends and what the state looks for. kNone passes over
// nothing (the root's start tag, whose name and Version are kept).
struct VEKPlainBytes {
  enum { kNone, kText, kName, kInTag, kDouble, kSingle, kEndTag, kPi, kComment, kCData, kRows };
  bool rows[kRows][256] = {};
  VEKPlainBytes();
  static const VEKPlainBytes& Get() { return instance; }
  static const VEKPlainBytes instance;
};

// The states and bytes of the scan's hot loop (ScanPlainMarkup): for each,
// the next state in the low four bits and the action in the high four.
struct VEKMarkupTable {
  enum { kText, kLt, kStartName, kInTag, kDouble, kSingle, kEndTag, kStates };
  enum { kNothing, kStop, kTagOpen, kNameStart, kNameEnd, kEquals, kLineFeed, kCarriageReturn };
  unsigned char next[kStates][256];
  VEKMarkupTable();
  static const VEKMarkupTable& Get() { return instance; }
  static const VEKMarkupTable instance;
};

// Where the table's scan stands in the text of a feed: the line, where it
// began (the column of byte j of the feed is column + j - lineStart) and the
// last carriage return of the feed (-2: none). The name of the latest start
// tag of the feed is kept as a range (it goes into the scanner's element
// name only when needed: at a fault or when the feed ends): bytes nameStart
// to nameEnd, or to the scan's place while the name goes on; replacing the
// element name when newName, else continuing it.
struct VEKMarkupPlace {
  unsigned long long line, column;
  long long lineStart, crAt;
  size_t nameStart, nameEnd;
  bool newName;
  unsigned long long ColumnAt(size_t j) const {
    return column + static_cast<unsigned long long>(static_cast<long long>(j) - lineStart);
  }
};
