// The host's list classes. All positions count from 1.
#pragma once

#include <string>
#include <vector>

#include "VEKUnicodeString.h"

// Common base of the host's collections; carries nothing.
class VEK_EXPORT VEKCollecRoot {
 public:
  VEKCollecRoot() = default;
  virtual ~VEKCollecRoot() = default;
};

// A list of untyped pointers; it never owns what it points to.
class VEK_EXPORT VEKRawCollPV : public VEKCollecRoot {
 public:
  explicit VEKRawCollPV(int initialCapacity = 0);
  ~VEKRawCollPV() override = default;
  void Append(void* p) { items_.push_back(p); }
  // Inserts at position (1 = front); a position past the end appends.
  void InsertAt(int position, void* p);
  // Position of the first entry equal to p, 0 when absent.
  int Locate(void* p) const;
  // Removes the entry at position; out of range does nothing.
  void RemovePosition(int position);
  void RemoveAll() { items_.clear(); }
  int Size() const { return static_cast<int>(items_.size()); }
  // Entry at position; null when out of range.
  void* operator[](int position) const;

 private:
  std::vector<void*> items_;
};

class VEK_EXPORT VEKListValVEKUnicodeString {
 public:
  VEKListValVEKUnicodeString() = default;
  void Append(const VEKUnicodeString& s) { items_.push_back(s); }
  int Size() const { return static_cast<int>(items_.size()); }
  // 1-based; the position must be valid.
  const VEKUnicodeString& operator[](int position) const { return items_.at(position - 1); }
  VEKUnicodeString& operator[](int position) { return items_.at(position - 1); }

 private:
  std::vector<VEKUnicodeString> items_;
};

class VEK_EXPORT VEKListValVEKString {
 public:
  VEKListValVEKString() = default;
  void Append(const std::string& s) { items_.push_back(s); }
  int Size() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int position) const { return items_.at(position - 1); }

 private:
  std::vector<std::string> items_;
};
