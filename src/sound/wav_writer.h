#pragma once
// Writes interleaved float audio as a WAV file: 16-bit PCM (values clipped
// to -1..1) or 32-bit float. Used by the offline renderer; any thread but
// never the audio callback (it does file I/O).

#include <string>
#include <vector>

namespace sorvane {

enum class WavEncoding { pcm16, float32 };

// False with `error` set ("PATH: reason") when the file cannot be written.
bool writeWavFile(const std::string& path, const std::vector<float>& interleaved, int channels,
                  int sampleRate, WavEncoding encoding, std::string& error);

}  // namespace sorvane
