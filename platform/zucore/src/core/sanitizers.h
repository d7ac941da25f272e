// Whether the library is built under a sanitizer that keeps a heap of its
// own: memory tricks that lean on the C library's heap stand aside there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZU_UNDER_ADDRESS_SANITIZER true
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZU_UNDER_ADDRESS_SANITIZER true
#endif
#endif
#ifndef ZU_UNDER_ADDRESS_SANITIZER
#define ZU_UNDER_ADDRESS_SANITIZER false
#endif

#if defined(__SANITIZE_THREAD__)
#define ZU_UNDER_THREAD_SANITIZER true
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZU_UNDER_THREAD_SANITIZER true
#endif
#endif
#ifndef ZU_UNDER_THREAD_SANITIZER
#define ZU_UNDER_THREAD_SANITIZER false
#endif
