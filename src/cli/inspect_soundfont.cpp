// `sorvane inspect` for SoundFonts (.sf2, .sf3): version, name, the presets
// by bank and program, the banks, and the sample count, so a user can choose
// what to import with `sorvane import-sf2`.

#include <algorithm>
#include <map>

#include "cli/inspect.h"
#include "cli/soundfont_presets.h"
#include "cli/soundfont_sf3.h"
#include "platform/json_writer.h"

namespace sorvane {

// Matching is by extension only, so both SF2 and SF3 files take this path.
bool isSoundFontFile(const std::string& path) {
  const std::string e = lowerExtension(path);
  return e == "sf2" || e == "sf3";
}

int inspectSoundFontFile(const InspectOptions& opt, std::ostream& out, std::ostream& err) {
  std::vector<SoundFontPreset> presets;
  SoundFontSummary summary;
  std::string error;
  // Both readers write into the same error string. The summary is read only when the presets were
  // read. Either failure ends with exit 1 before anything is written to out.
  if (!readSoundFontPresets(opt.path, &presets, &error) || !readSoundFontSummary(opt.path, &summary, &error)) {
    err << "sorvane inspect: " << error << "\n";
    return 1;
  }
  // Sorts by bank, then by program. Because the sort is stable, presets that share a bank and
  // program keep their order from the file.
  std::stable_sort(presets.begin(), presets.end(), [](const auto& x, const auto& y) {
    return x.bank != y.bank ? x.bank < y.bank : x.program < y.program;
  });
  // The std::map keeps banks in ascending order. For example, presets 0:0, 0:1 and 128:0 give {0:
  // 2, 128: 1}.
  std::map<int, int> banks;  // bank -> presets in it
  for (const SoundFontPreset& p : presets) ++banks[p.bank];
  if (opt.json) {
    JsonWriter w(out);
    w.beginObject();
    w.field("file", opt.path);
    // The version is one string, for example major 2 and minor 1 become "2.1".
    w.field("version", std::to_string(summary.versionMajor) + "." + std::to_string(summary.versionMinor));
    w.field("name", summary.name);
    w.field("samples", summary.samples);
    w.field("compressedSamples", summary.compressedSamples);
    w.key("banks");
    w.beginArray();
    for (const auto& [bank, count] : banks) {
      w.beginObject();
      w.field("bank", bank);
      w.field("presets", count);
      w.endObject();
    }
    w.endArray();
    w.key("presets");
    w.beginArray();
    for (const SoundFontPreset& p : presets) {
      w.beginObject();
      w.field("bank", p.bank);
      w.field("program", p.program);
      w.field("name", p.name);
      w.endObject();
    }
    w.endArray();
    w.endObject();
    out << "\n";
    return 0;
  }
  // The name is quoted only when it is not empty, and "bank" is singular only when there is
  // exactly one.
  out << "SoundFont " << summary.versionMajor << "." << summary.versionMinor
      << (summary.name.empty() ? std::string() : " \"" + summary.name + "\"") << ": " << presets.size()
      << " presets in " << banks.size() << (banks.size() == 1 ? " bank" : " banks") << ", " << summary.samples
      << " samples";
  // The compressed count is printed only when some samples are compressed.
  if (summary.compressedSamples > 0) out << " (" << summary.compressedSamples << " Ogg Vorbis compressed)";
  out << "\n";
  for (const SoundFontPreset& p : presets) out << "  " << p.bank << ":" << p.program << " " << p.name << "\n";
  // The hint repeats the path as given, so the printed command can be copied as it stands.
  out << "import one with: sorvane import-sf2 " << opt.path << " --preset BANK:PROGRAM\n";
  return 0;
}

}  // namespace sorvane
