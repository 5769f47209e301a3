// Linked into every executable of a sanitizer build: the suppressions of
// library-internal reports apply also to processes that tests start with an
// environment of their own (no *SAN_OPTIONS). The environment still overrides.
#if defined(SORVANE_TSAN_SUPPRESSIONS)
extern "C" __attribute__((no_sanitize_thread)) const char* __tsan_default_options() {
  return "suppressions=" SORVANE_TSAN_SUPPRESSIONS;
}
#endif

#if defined(SORVANE_LSAN_SUPPRESSIONS)
extern "C" __attribute__((no_sanitize_address)) const char* __asan_default_options() {
  return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1";
}
extern "C" __attribute__((no_sanitize_address)) const char* __lsan_default_options() {
  return "suppressions=" SORVANE_LSAN_SUPPRESSIONS;
}
extern "C" __attribute__((no_sanitize_address)) const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}
#endif
