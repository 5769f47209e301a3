// Linked into every executable of a ThreadSanitizer build: the suppressions
// of library-internal races apply also to processes that tests start with an
// environment of their own (no TSAN_OPTIONS). TSAN_OPTIONS still overrides.
extern "C" __attribute__((no_sanitize_thread)) const char* __tsan_default_options() {
  return "suppressions=" SORVANE_TSAN_SUPPRESSIONS;
}
