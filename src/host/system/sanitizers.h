#pragma once
// GELVARO_ASAN is defined in builds with AddressSanitizer (GCC announces it with
// __SANITIZE_ADDRESS__, clang through __has_feature).

#if defined(__SANITIZE_ADDRESS__)
#define GELVARO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GELVARO_ASAN 1
#endif
#endif
