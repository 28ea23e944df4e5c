#include "VEKFilePathUtils.h"

#include <string>

namespace {

const VEKUnicodeString kDot(".");
const VEKUnicodeString kBackslash("\\");
const VEKUnicodeString kSlash("/");

// Position of the last occurrence of part in text, -1 when absent.
int LastPosition(const VEKUnicodeString& text, const VEKUnicodeString& part) {
  return text.SearchSubString(part, 0, 2);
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

// The extension of a file name and the position where it begins (-1 when
// there is none): the tail after the last dot, or, when that tail is a
// version number and an earlier dot exists, the segment between the two dots.
VEKUnicodeString ExtensionAt(const VEKUnicodeString& fileName, int& position) {
  position = -1;
  if (fileName.GetLengthInChar() < 2) return VEKUnicodeString();
  int p = LastPosition(fileName, kDot);
  if (p < 0) return VEKUnicodeString();
  VEKUnicodeString tail = fileName.SubString(p + 1, fileName.GetLengthInChar() - p - 1);
  if (IsDecimalInteger(tail)) {
    int earlier = p > 0 ? LastPosition(fileName.SubString(0, p), kDot) : -1;
    if (earlier >= 0) {
      VEKUnicodeString extension = fileName.SubString(earlier + 1, p - earlier - 1);
      if (!extension.IsEmpty()) position = earlier + 1;
      return extension;
    }
  }
  if (!tail.IsEmpty()) position = p + 1;
  return tail;
}

// The extension with its version suffix: from where the extension begins to
// the end of the file name. That is where GetFileExtension found it, not a
// later occurrence of the same text inside the version number ("scan.1.10" has
// the extension 1 and the version 10). -1 in position when the file name has no
// extension.
VEKUnicodeString SuffixOf(const VEKUnicodeString& fileName, VEKUnicodeString& extension,
                          int& position) {
  extension = ExtensionAt(fileName, position);
  if (position < 0) return extension;
  return fileName.SubString(position, fileName.GetLengthInChar() - position);
}

}  // namespace

void SplitPath(const VEKUnicodeString& path, VEKUnicodeString& directory,
               VEKUnicodeString& fileName) {
  int p = LastPosition(path, kBackslash);
  if (p < 0) p = LastPosition(path, kSlash);
  if (p < 0) {
    directory = VEKUnicodeString();
    fileName = path;
    return;
  }
  directory = path.SubString(0, p);
  fileName = path.SubString(p + 1, path.GetLengthInChar() - p - 1);
}

VEKUnicodeString GetFileExtension(const VEKUnicodeString& fileName) {
  int position = -1;
  return ExtensionAt(fileName, position);
}

HRESULT SplitFileName(const VEKUnicodeString& path, VEKUnicodeString& directory,
                      VEKUnicodeString& stem, VEKUnicodeString& extension) {
  VEKUnicodeString fileName;
  SplitPath(path, directory, fileName);
  stem = fileName;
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
  VEKUnicodeString plain;
  VEKUnicodeString suffix = SuffixOf(fileName, plain, q);
  if (q < 0) return E_FAIL;
  int lastDot = LastPosition(suffix, kDot);
  extension = lastDot >= 0 ? suffix.SubString(0, lastDot) : suffix;
  dottedSuffix = kDot + suffix;
  return S_OK;
}
