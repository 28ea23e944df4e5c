// Basic types and result codes shared by the host framework layer and the module.
#pragma once

#include <cstdint>

typedef int32_t HRESULT;

// Result codes. Callers test for a negative value.
#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#if defined(_WIN32)
#define VEK_EXPORT __declspec(dllexport)
#else
#define VEK_EXPORT __attribute__((visibility("default")))
#endif
