// The local file that a reading entry's path names, and how it is opened.
#pragma once

#include <string>

#include "VEKHostTypes.h"
#include "VEKLoadDiagnostic.h"

// A path of a reading entry, as the local file it names: a plain path is
// taken as it is; a "file:" URI naming a local file (file:///abs,
// file://localhost/abs, file:/abs) is percent-decoded into its path; any
// other URI (a scheme of two or more letters followed by ":") is refused, and
// nothing is fetched. False with the diagnostic filled when it is refused.
VEK_EXPORT bool VEKLocalPathOf(const std::u16string& path, std::string& localUtf8,
                               VEKLoadDiagnostic& diagnostic);

enum VEKInputKinds {
  VEKRegularFilesOnly,  // the library's path entries
  VEKAnyReadable,       // also pipes, sockets and devices (a named pipe with no writer reads as empty)
};

// The checks of an opened descriptor that VEKOpenInput makes: false, the
// diagnostic filled, for a directory, and for anything but a regular file
// unless kinds is VEKAnyReadable.
bool VEKCheckDescriptor(int fd, VEKInputKinds kinds, VEKLoadDiagnostic& diagnostic);

// Opens the input at path once, read-only and without blocking, and checks
// the descriptor: directories are always refused, anything but a regular
// file unless kinds is VEKAnyReadable. The new descriptor (the caller closes
// it), or -1 with the diagnostic filled.
VEK_EXPORT int VEKOpenInput(const std::u16string& path, VEKInputKinds kinds, VEKLoadDiagnostic& diagnostic);
// The same for a path given as bytes, such as a program's argument: a plain
// path is the file's name byte for byte, UTF-8 or not (a file: URI's escapes
// may name any bytes too).
VEK_EXPORT int VEKOpenInputBytes(const std::string& path, VEKInputKinds kinds, VEKLoadDiagnostic& diagnostic);
