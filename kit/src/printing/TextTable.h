// An aligned table for a terminal: each column as wide as its widest cell
// (counted in characters, not bytes) up to kWidestColumn, columns two spaces
// apart, numbers right-aligned; a cell keeps to its line as in show's text
// (OneLine). A longer cell pushes the rest of its row along instead of
// widening its column for every row, so that one long item number of a deep
// product does not pad a million rows. The readable counterpart of a CSV of
// the same rows.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "printing/TextEscape.h"

namespace ebomkit {

class TextTable {
 public:
  static constexpr size_t kWidestColumn = 60;

  // rightAligned[i]: column i holds numbers.
  TextTable(std::vector<std::string> header, std::vector<bool> rightAligned)
      : right_(std::move(rightAligned)) {
    Add(std::move(header));
  }

  void Add(std::vector<std::string> row) {
    for (std::string& cell : row) cell = OneLine(cell);
    rows_.push_back(std::move(row));
  }

  void Write(std::ostream& out) const {
    std::vector<size_t> widths;
    for (const auto& row : rows_) {
      if (widths.size() < row.size()) widths.resize(row.size(), 0);
      for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], std::min(Width(row[i]), kWidestColumn));
    }
    std::string line;
    for (const auto& row : rows_) {
      line.clear();
      for (size_t i = 0; i < row.size(); ++i) {
        const size_t width = Width(row[i]);
        const std::string pad(widths[i] > width ? widths[i] - width : 0, ' ');
        const bool last = i + 1 == row.size();
        if (i != 0) line += "  ";
        if (i < right_.size() && right_[i]) {
          line += pad + row[i];
        } else {
          line += row[i];
          if (!last) line += pad;
        }
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out << line << '\n';
    }
  }

 private:
  // Characters of UTF-8 text: the bytes that begin one.
  static size_t Width(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
  }

  std::vector<bool> right_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace ebomkit
