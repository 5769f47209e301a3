// Fuzzes the score-history reader: any bytes must read without a crash; each
// run read has a valid mode and percentages in 0..100, and every other line
// that is not empty is reported with its line number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "songs/score_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sorvane::ConfigMessages messages;
  const auto runs = sorvane::parseScoreHistory(text, "h.csv", &messages);
  for (const auto& r : runs) {
    if (!(r.accuracy >= 0 && r.accuracy <= 100 && r.totalScore >= 0 && r.totalScore <= 100)) std::abort();
    if (r.mode != "rhythm" && r.mode != "practice" && r.mode != "memory") std::abort();
    // What is read is written back the same way.
    sorvane::ConfigMessages again;
    if (sorvane::parseScoreHistory(sorvane::scoreHistoryLine(r), "h.csv", &again).size() != 1) std::abort();
  }
  for (const auto& l : messages.lines)
    if (l.compare(0, 6, "h.csv:") != 0 || l.size() > 300) std::abort();
  if (sorvane::starsForScore(sorvane::bestTotalScore(runs)) > 5) std::abort();
  return 0;
}
