// The WAV writer's 16-bit conversion against its definition: clamped to
// full scale, non-finite samples silent, rounded half away from zero.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "sampler_test_util.h"
#include "sound/wav_writer.h"

namespace sorvane {
namespace {

int16_t definition(float s) {
  if (!std::isfinite(s)) return 0;
  const float c = std::max(-1.0f, std::min(1.0f, s));
  return static_cast<int16_t>(std::lround(static_cast<double>(c * 32767.0f)));
}

TEST(WavWriter, SixteenBitSamplesRoundAsDefinedIncludingTiesAndHostileValues) {
  std::vector<float> in = {0.0f, -0.0f, 1.0f, -1.0f, 1.5f, -7.0f, NAN, INFINITY, -INFINITY,
                           std::numeric_limits<float>::denorm_min(), 1e-30f, -1e-30f,
                           std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  // Samples whose scaled value lies at or next to a half: the ties round
  // away from zero, their neighbours to the nearer side.
  for (int k : {0, 1, 2, 100, 16383, 32766}) {
    for (float sign : {1.0f, -1.0f}) {
      float s = sign * (static_cast<float>(k) + 0.5f) / 32767.0f;
      for (int step = 0; step < 4; ++step) s = std::nextafter(s, 0.0f);
      for (int step = 0; step < 9; ++step, s = std::nextafter(s, sign * 2.0f)) in.push_back(s);
    }
  }
  uint32_t x = 9;
  for (int i = 0; i < 3001; ++i) {  // an odd count: the tail after the vector groups too
    x = x * 1664525u + 1013904223u;
    in.push_back(static_cast<float>(x >> 8) / 8388608.0f * 2.4f - 1.2f);
  }
  const std::string path = testing_util::scratchDir("wav-writer") + "/o.wav";
  std::string error;
  ASSERT_TRUE(writeWavFile(path, in, 1, 48000, WavEncoding::pcm16, error)) << error;
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 44 + 2 * in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const auto got = static_cast<int16_t>(bytes[44 + 2 * i] | (bytes[45 + 2 * i] << 8));
    ASSERT_EQ(got, definition(in[i])) << "sample " << i << " = " << in[i];
  }
}

}  // namespace
}  // namespace sorvane
