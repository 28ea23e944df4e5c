// The one way the module saves a file: export documents, technological-object
// documents and data files all go through VEKReplaceFile, and so does every
// file the ebom tool writes.
#pragma once

#include <functional>
#include <string>

#include "VEKHostTypes.h"
#include "VEKUnicodeString.h"

// Replaces the file at path (already resolved) with what write puts into the
// descriptor it is given (write must not close it).
//
// A regular file (new or existing) is never written in place: the text goes
// to a new file beside the target, created exclusively under an unpredictable
// name (never through a link planted there), flushed to disk, and renamed over
// the target only when write returned success; then the directory is flushed
// too. On failure the new file is removed and the previous file stays as it
// was. A replaced file keeps its permissions and, where the process may set
// them, its owner and group. Other names of a replaced file (hard links) keep
// the previous content: the target's name gets a new file.
//
// A symbolic link is followed, a dangling one too: the file it names is
// written. An existing regular file that cannot be opened for writing
// (read-only) is refused, not renamed over.
//
// A target that is not a regular file is opened without blocking: a pipe with
// a reader and a character device (standard output, /dev/null) are written in
// place; a named pipe without reader is refused at once (ENXIO), as are a
// socket (ENXIO), a directory (EISDIR) and anything else (ENODEV).
//
// The new file's name is short (whatever the target's length) and marks it as
// this save's: when a save dies half-way, the next save of the same target
// removes what it left, but never a file that another save is still writing
// (a live save holds a lock on its file) nor one of another owner.
//
// 0, or the failure: 0x8007xxxx with errno in the low bits for a system call,
// else write's own result. A path that cannot name a file byte for byte (a
// lone surrogate) is refused with EILSEQ.
//
// While the new file exists under its temporary name, the save lists it for
// VEKRemoveUnfinishedSaves (as long as fewer than 16 saves of the process
// are under way at once).
VEK_EXPORT HRESULT VEKReplaceFile(const VEKUnicodeString& path,
                                  const std::function<HRESULT(int descriptor)>& write);
// The same for a path given as bytes (a program's argument), the file's name
// byte for byte, UTF-8 or not; one holding a NUL byte is refused with EILSEQ.
VEK_EXPORT HRESULT VEKReplaceFileBytes(const std::string& path,
                                       const std::function<HRESULT(int descriptor)>& write);

// Removes the new files of the saves under way in this process, for a
// program's handler of a signal that ends it (SIGINT, SIGTERM, ...): a save
// that is killed leaves its new file until the next save of its target, one
// that is stopped this way leaves nothing. Async-signal-safe: no lock, no
// allocation. A save whose file was removed fails when it continues; a save
// that has renamed its file is not touched.
VEK_EXPORT void VEKRemoveUnfinishedSaves();

