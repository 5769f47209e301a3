/*
 * Reports what `sorvane inspect` shows for an SFZ instrument or for a single audio sample, as
 * plain text or as JSON. For SFZ, inspectSfzFile builds an SFZSound and loads its regions before
 * its samples. It then hands the sound to sfzJson or sfzText, and both walk the same lists:
 * regions, samples, errors and unsupported opcodes. For an audio file, inspectAudioFile loads a
 * SampleFile and reports its format and a peak for each channel from channelPeak. The two name
 * helpers turn trigger and loop enums into the strings that both output forms share.
 */
#include "cli/inspect_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/json_writer.h"
#include "sound/sfz_sound.h"

namespace sorvane {

namespace {

// Any trigger not listed here, including attack itself, is reported as "attack".
const char* triggerName(TriggerKind t) {
  switch (t) {
    case TriggerKind::release: return "release";
    case TriggerKind::first: return "first";
    case TriggerKind::legato: return "legato";
    default: return "attack";
  }
}

// Any loop mode not listed here is reported as "sample_loop".
const char* loopModeName(LoopMode m) {
  switch (m) {
    case LoopMode::noLoop: return "no_loop";
    case LoopMode::oneShot: return "one_shot";
    case LoopMode::loopContinuous: return "loop_continuous";
    case LoopMode::loopSustain: return "loop_sustain";
    default: return "sample_loop";
  }
}

// Takes the largest absolute value of channel c over all frames, so a buffer with zero frames
// gives 0.
float channelPeak(const SampleData& b, int c) {
  float peak = 0.0f;
  for (uint32_t i = 0; i < b.frames(); ++i) peak = std::max(peak, std::fabs(b.value(c, i)));
  return peak;
}

void regionJson(JsonWriter& w, const SoundRegion& r) {
  w.beginObject();
  // A region with no sample gets an empty path rather than a missing field, so every region object
  // has the same keys.
  w.field("sample", r.sample ? r.sample->path() : std::string());
  w.field("lokey", static_cast<int>(r.lokey));
  w.field("hikey", static_cast<int>(r.hikey));
  w.field("lovel", static_cast<int>(r.lovel));
  w.field("hivel", static_cast<int>(r.hivel));
  w.field("pitchKeycenter", r.pitchKeycenter);
  w.field("trigger", triggerName(r.trigger));
  w.field("group", r.group);
  w.field("offBy", r.offBy);
  w.field("loopMode", loopModeName(r.loopMode));
  w.field("loopStart", r.loopStart);
  w.field("loopEnd", r.loopEnd);
  w.field("volume", static_cast<double>(r.volume));
  w.field("pan", static_cast<double>(r.pan));
  w.endObject();
}

// The JSON holds the file path, then the regions, samples, errors and unsupported opcodes in that
// order. A newline is written after the closing brace.
void sfzJson(const SFZSound& s, std::ostream& out) {
  JsonWriter w(out);
  w.beginObject();
  w.field("file", s.path());
  w.key("regions");
  w.beginArray();
  for (const SoundRegion& r : s.regions()) regionJson(w, r);
  w.endArray();
  w.key("samples");
  w.beginArray();
  for (const auto& [path, sample] : s.samples()) {
    w.beginObject();
    w.field("path", path);
    w.field("loaded", sample->buffer() != nullptr);
    // A sample that failed to load reports loaded false and 0 channels, while frames and
    // sampleRate still come from the sample object.
    w.field("channels", sample->buffer() ? sample->buffer()->channels() : 0);
    w.field("frames", sample->length());
    w.field("sampleRate", sample->sampleRate());
    w.endObject();
  }
  w.endArray();
  w.key("errors");
  w.beginArray();
  for (const std::string& e : s.errors()) w.value(e);
  w.endArray();
  w.key("unsupportedOpcodes");
  w.beginArray();
  // Only the opcode names (the map keys) are written; the mapped values are ignored.
  for (const auto& [k, v] : s.unsupportedOpcodes()) w.value(k);
  w.endArray();
  w.endObject();
  out << "\n";
}

void sfzText(const SFZSound& s, std::ostream& out) {
  out << s.path() << ": " << s.regions().size() << " regions, " << s.samples().size() << " samples\n";
  // A region line longer than the buffer is cut at 511 characters by snprintf. Regions are
  // numbered from 1 in the text.
  char line[512];
  for (size_t i = 0; i < s.regions().size(); ++i) {
    const SoundRegion& r = s.regions()[i];
    std::snprintf(line, sizeof line,
                  "  region %zu: keys %d-%d vel %d-%d center %d trigger %s group %u off_by %u loop %s volume %.1f "
                  "pan %.0f sample %s\n",
                  i + 1, r.lokey, r.hikey, r.lovel, r.hivel, r.pitchKeycenter, triggerName(r.trigger), r.group,
                  r.offBy, loopModeName(r.loopMode), static_cast<double>(r.volume), static_cast<double>(r.pan),
                  r.sample ? r.sample->shortName().c_str() : "(none)");
    out << line;
  }
  for (const auto& [path, sample] : s.samples()) {
    if (sample->buffer()) {
      std::snprintf(line, sizeof line, "  sample %s: %d ch, %d frames, %.0f Hz\n", path.c_str(),
                    sample->buffer()->channels(), sample->length(), sample->sampleRate());
      out << line;
    } else {
      out << "  sample " << path << ": not loaded\n";
    }
  }
  for (const std::string& e : s.errors()) out << "  error: " << e << "\n";
  for (const auto& [k, v] : s.unsupportedOpcodes()) out << "  unsupported: " << k << "\n";
}

}  // namespace

// The result depends only on the lowercased extension; the file is not opened.
bool isSfzFile(const std::string& path) { return lowerExtension(path) == "sfz"; }

// The list of readable extensions comes from SampleFile, so this check accepts whatever the loader
// accepts.
bool isAudioFile(const std::string& path) { return SampleFile::readsExtension(lowerExtension(path)); }

// The output is printed even when loading reported errors; only the exit status tells them apart.
int inspectSfzFile(const InspectOptions& opt, std::ostream& out, std::ostream&) {
  SFZSound sound(opt.path);
  sound.loadRegions();
  sound.loadSamples();
  if (opt.json) sfzJson(sound, out);
  else sfzText(sound, out);
  // Exit status is 1 when the sound recorded any error while loading its regions or samples, and 0
  // otherwise.
  return sound.errors().empty() ? 0 : 1;
}

int inspectAudioFile(const InspectOptions& opt, std::ostream& out, std::ostream& err) {
  SampleFile file;
  if (!file.load(opt.path)) {
    // When the loader gives no message of its own, a generic one naming the path is used.
    err << (file.error().empty() ? opt.path + ": not a readable sample" : file.error()) << "\n";
    return 1;
  }
  const SampleData& b = *file.buffer();
  if (opt.json) {
    JsonWriter w(out);
    w.beginObject();
    w.field("file", opt.path);
    w.field("channels", static_cast<int>(file.channelCount()));
    w.field("framesRead", file.frameCount());
    w.field("sampleRate", file.sampleRate());
    w.field("bitsPerSample", static_cast<int>(file.bitsPerSample()));
    // Duration is frames divided by rate, for example 96000 frames at 48000 Hz is 2.0 s. A rate of
    // 0 gives 0 instead of dividing by zero.
    w.field("seconds", file.sampleRate() > 0 ? static_cast<double>(file.frameCount()) / file.sampleRate() : 0.0);
    w.key("peak");
    w.beginArray();
    // JSON peaks are linear values in 0..1 for unclipped audio; only the text form converts them
    // to dBFS.
    for (int c = 0; c < b.channels(); ++c) w.value(static_cast<double>(channelPeak(b, c)));
    w.endArray();
    w.endObject();
    out << "\n";
    return 0;
  }
  char line[256];
  std::snprintf(line, sizeof line, "%s: %d channels, %d frames, %d Hz, %d bits (%.3f s)\n", opt.path.c_str(),
                file.channelCount(), file.frameCount(), file.sampleRate(), file.bitsPerSample(),
                file.sampleRate() > 0 ? static_cast<double>(file.frameCount()) / file.sampleRate() : 0.0);
  out << line;
  for (int c = 0; c < b.channels(); ++c) {
    float p = channelPeak(b, c);
    // Converts the peak to decibels, for example 0.5 gives about -6.0 dBFS. A silent channel
    // prints minus infinity.
    std::snprintf(line, sizeof line, "  channel %d peak %.4f (%.1f dBFS)\n", c + 1, static_cast<double>(p),
                  p > 0 ? 20.0 * std::log10(p) : -INFINITY);
    out << line;
  }
  return 0;
}

}  // namespace sorvane
