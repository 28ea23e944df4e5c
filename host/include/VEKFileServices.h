// The host's file and environment services over POSIX.
#pragma once

#include "VEKHostTypes.h"
#include "VEKUnicodeString.h"

// Opens path (UTF-8 on this platform) with mode "wb" (create or truncate) and
// stores a non-zero handle; negative result (0x8007xxxx, errno in the low bits)
// on failure, handle untouched.
VEK_EXPORT HRESULT VEKFOpen(const VEKUnicodeString& path, const char* mode, unsigned int* handle);
// Writes all count bytes; negative result on failure. written receives the
// number of bytes written (may be null).
VEK_EXPORT HRESULT VEKFWrite(unsigned int handle, const void* bytes, unsigned int count, unsigned int* written);
// A handle over a descriptor that the caller opened and keeps: VEKFWrite
// writes to it; the caller closes the descriptor itself, not through the handle.
VEK_EXPORT unsigned int VEKFHandleOfDescriptor(int descriptor);
// Closes the handle; negative result when the close reports an error.
VEK_EXPORT HRESULT VEKFClose(unsigned int handle);

// Makes path absolute without requiring it to exist: a relative path is joined
// to the current directory; "." and ".." segments are folded; separators are
// left as they are. A path starting with "/", a drive letter ("C:\", "C:/") or
// "\\" counts as absolute. Stores a new string owned by the caller in *out, or
// leaves *out null for an empty path or one holding a NUL. flag is unused (0).
VEK_EXPORT HRESULT VEKGetRealPath(const VEKUnicodeString& path, VEKUnicodeString** out, int flag);

// Value of an environment variable, null when undefined.
VEK_EXPORT const char* VEKGetEnv(const char* name);

// strtok over strtok_r: text (null to go on), delimiters, context.
VEK_EXPORT char* VEKSysStrtok(char* text, const char* delimiters, char** context);

// The host's development mode: non-zero when on. Off by default; the host (or a
// test) turns it on with VEKSetDevelopmentStage, or the environment variable
// VEK_DEVELOPMENT_STAGE set to a non-zero number before the first call.
VEK_EXPORT int VEKDevelopmentStage(int reserved);
VEK_EXPORT void VEKSetDevelopmentStage(int on);
