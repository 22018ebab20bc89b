#pragma once

// FERRIN_SANITIZED_BUILD is defined in ThreadSanitizer and AddressSanitizer builds, for tests that a
// sanitizer's runtime gets in the way of (fatal signals) or slows beyond use (large pixel work).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define FERRIN_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define FERRIN_SANITIZED_BUILD 1
#endif
#endif
