#include "VEKFilePathUtils.h"

#include <string>

namespace {

// True when the whole text is what "%d" reads: optional white space, an
// optional sign and decimal digits, with nothing after them. A tail such as
// "3ds" or "7z" is an extension, not a version number behind one.
bool IsDecimalInteger(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r'))) ++i;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
  const size_t firstDigit = i;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i;
  return i > firstDigit && i == s.size();
}

VEKUnicodeString Text(std::u16string_view units) { return VEKUnicodeString(std::u16string(units)); }

}  // namespace

VEKPathParts VEKSplitPathParts(std::u16string_view path) {
  VEKPathParts parts;
  size_t separator = path.rfind(u'\\');
  if (separator == std::u16string_view::npos) separator = path.rfind(u'/');
  if (separator == std::u16string_view::npos) {
    parts.fileName = path;
  } else {
    parts.directory = path.substr(0, separator);
    parts.fileName = path.substr(separator + 1);
  }
  const std::u16string_view name = parts.fileName;
  parts.stem = name;
  // The extension: the tail after the last dot, or, when that tail is a
  // version number and an earlier dot exists, the segment between the two
  // dots. Its suffix runs from where it begins to the end of the name (not
  // from a later occurrence of its text inside the version number: "scan.1.10"
  // has the extension 1 and the version 10).
  if (name.size() < 2) return parts;
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return parts;
  const std::u16string_view tail = name.substr(dot + 1);
  size_t begin = dot + 1;
  size_t length = tail.size();
  if (IsDecimalInteger(tail) && dot > 0) {
    const size_t earlier = name.substr(0, dot).rfind(u'.');
    if (earlier != std::u16string_view::npos) {
      begin = earlier + 1;
      length = dot - earlier - 1;
    }
  }
  if (length == 0) return parts;
  parts.hasExtension = true;
  parts.extension = name.substr(begin, length);
  parts.suffix = name.substr(begin);
  parts.stem = name.substr(0, begin - 1);  // the dot before the extension goes with it
  return parts;
}

void SplitPath(const VEKUnicodeString& path, VEKUnicodeString& directory,
               VEKUnicodeString& fileName) {
  const VEKPathParts parts = VEKSplitPathParts(path.Units());
  directory = Text(parts.directory);
  fileName = Text(parts.fileName);
}

VEKUnicodeString GetFileExtension(const VEKUnicodeString& fileName) {
  return Text(VEKSplitPathParts(fileName.Units()).extension);
}

HRESULT SplitFileName(const VEKUnicodeString& path, VEKUnicodeString& directory,
                      VEKUnicodeString& stem, VEKUnicodeString& extension) {
  const VEKPathParts parts = VEKSplitPathParts(path.Units());
  directory = Text(parts.directory);
  stem = Text(parts.stem);
  extension = Text(parts.suffix);
  return parts.hasExtension ? S_OK : E_FAIL;
}

HRESULT SplitExtension(const VEKUnicodeString& path, VEKUnicodeString& dottedSuffix,
                       VEKUnicodeString& extension) {
  const VEKPathParts parts = VEKSplitPathParts(path.Units());
  if (!parts.hasExtension) return E_FAIL;
  extension = Text(parts.extension);
  dottedSuffix = VEKUnicodeString(std::u16string(u".").append(parts.suffix));
  return S_OK;
}
