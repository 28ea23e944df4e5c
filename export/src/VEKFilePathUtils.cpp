#include "VEKFilePathUtils.h"

#include <string>

namespace {

const VEKUnicodeString kDot(".");

// Position of the last occurrence of part in text, -1 when absent.
int LastPosition(const VEKUnicodeString& text, const VEKUnicodeString& part) {
  return text.SearchSubString(part, 0, 2);
}

// The extension with its version suffix: from the last occurrence of the
// extension to the end of the file name when that is longer. -1 in position
// when the extension is empty or does not occur.
VEKUnicodeString SuffixOf(const VEKUnicodeString& fileName, const VEKUnicodeString& extension,
                          int& position) {
  position = extension.IsEmpty() ? -1 : LastPosition(fileName, extension);
  if (position < 0) return extension;
  int rest = fileName.GetLengthInChar() - position;
  if (rest > extension.GetLengthInChar()) return fileName.SubString(position, rest);
  return extension;
}

// True when the whole text is what "%d" reads: optional white space, an
// optional sign and decimal digits, with nothing after them. A tail such as
// "3ds" or "7z" is an extension, not a version number behind one.
bool IsDecimalInteger(const VEKUnicodeString& text) {
  const std::u16string& s = text.Units();
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r'))) ++i;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
  const size_t firstDigit = i;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i;
  return i > firstDigit && i == s.size();
}

}  // namespace

void SplitPath(const VEKUnicodeString& path, VEKUnicodeString& directory,
               VEKUnicodeString& fileName) {
  int p = LastPosition(path, VEKUnicodeString("\\"));
  if (p < 0) p = LastPosition(path, VEKUnicodeString("/"));
  if (p < 0) {
    directory = VEKUnicodeString();
    fileName = path;
    return;
  }
  directory = path.SubString(0, p);
  fileName = path.SubString(p + 1, path.GetLengthInChar() - p - 1);
}

VEKUnicodeString GetFileExtension(const VEKUnicodeString& fileName) {
  if (fileName.GetLengthInChar() < 2) return VEKUnicodeString();
  int p = LastPosition(fileName, kDot);
  if (p < 0) return VEKUnicodeString();
  VEKUnicodeString tail = fileName.SubString(p + 1, fileName.GetLengthInChar() - p - 1);
  if (IsDecimalInteger(tail)) {
    int earlier = p > 0 ? LastPosition(fileName.SubString(0, p), kDot) : -1;
    if (earlier >= 0) return fileName.SubString(earlier + 1, p - earlier - 1);
  }
  return tail;
}

HRESULT SplitFileName(const VEKUnicodeString& path, VEKUnicodeString& directory,
                      VEKUnicodeString& stem, VEKUnicodeString& extension) {
  VEKUnicodeString fileName;
  SplitPath(path, directory, fileName);
  stem = fileName;
  extension = GetFileExtension(fileName);
  int q = -1;
  VEKUnicodeString suffix = SuffixOf(fileName, extension, q);
  if (q < 0) return E_FAIL;
  extension = suffix;
  // The dot before the extension goes with it.
  int cut = q > 0 ? q - 1 : 0;
  stem = fileName.SubString(0, cut);
  return S_OK;
}

HRESULT SplitExtension(const VEKUnicodeString& path, VEKUnicodeString& dottedSuffix,
                       VEKUnicodeString& extension) {
  VEKUnicodeString directory;
  VEKUnicodeString fileName;
  SplitPath(path, directory, fileName);
  int q = -1;
  VEKUnicodeString suffix = SuffixOf(fileName, GetFileExtension(fileName), q);
  if (q < 0) return E_FAIL;
  int lastDot = LastPosition(suffix, kDot);
  extension = lastDot >= 0 ? suffix.SubString(0, lastDot) : suffix;
  dottedSuffix = kDot + suffix;
  return S_OK;
}
