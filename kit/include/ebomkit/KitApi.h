// What the toolkit's shared library exports: the classes and functions of its
// public headers, each marked EBOMKIT_API; everything else stays inside it.
#pragma once

#define EBOMKIT_API __attribute__((visibility("default")))
