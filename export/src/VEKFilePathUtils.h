// Taking file paths apart: directory, file name, stem, extension and the
// numeric version suffix that may follow an extension (the 3 in part.stp.3).
// Both "\" and "/" separate directories; positions count UTF-16 units. No
// function touches the file system.
#pragma once

#include <string_view>

#include "VEKHostTypes.h"
#include "VEKUnicodeString.h"

// The parts of a path, views of it: what the functions below give, taken
// apart in one pass without a string of their own.
struct VEKPathParts {
  std::u16string_view directory, fileName;
  // The file name without its dot and extension (suffix), or the whole file
  // name when it has no extension.
  std::u16string_view stem;
  bool hasExtension = false;
  std::u16string_view extension;  // without version: "stp" of "part.stp.3"
  std::u16string_view suffix;     // with it: "stp.3"
};
VEKPathParts VEKSplitPathParts(std::u16string_view path);

// Splits at the last "\" (or, when there is none, the last "/"); without a
// separator the directory is empty and the file name is the whole path.
void SplitPath(const VEKUnicodeString& path, VEKUnicodeString& directory,
               VEKUnicodeString& fileName);

// The extension of a file name, looking past a trailing version number:
// "part.stp.3" gives "stp", "archive.3" gives "3". Empty when there is none.
VEKUnicodeString GetFileExtension(const VEKUnicodeString& fileName);

// Directory, stem and extension with its version suffix ("part.stp.3" gives
// stem "part", extension "stp.3"). E_FAIL when the file name has no extension;
// the directory is set then and the stem is the whole file name.
HRESULT SplitFileName(const VEKUnicodeString& path, VEKUnicodeString& directory,
                      VEKUnicodeString& stem, VEKUnicodeString& extension);

// The dotted suffix (".stp.3") and the extension without version ("stp").
// E_FAIL when the file name has no extension; both outputs are unchanged then.
HRESULT SplitExtension(const VEKUnicodeString& path, VEKUnicodeString& dottedSuffix,
                       VEKUnicodeString& extension);
