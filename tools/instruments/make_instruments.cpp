// Assembles the default instrument library into a resource folder:
// "Instruments/" with one SFZ per catalog entry and its samples, the
// interface clicks "interfaceSounds.sfz", the catalog "sounds.xml", and an
// icon per instrument in "icons/" (and one for instruments the user imports). Instruments come from a SoundFont already
// converted to SFZ (--converted DIR); any instrument whose files are missing
// there is made by additive synthesis instead, so the library always sounds.
//
// Usage: sorvane_make_instruments --out RESOURCE_DIR [--converted DIR]

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/user_instruments.h"
#include "icon_canvas.h"
#include "instrument_glyphs.h"
#include "sound_recipes.h"

namespace fs = std::filesystem;
using namespace sorvane::tools;

namespace {

struct Instrument {
  const char* file;       // SFZ written under Instruments/
  const char* source;     // SFZ of the converted SoundFont
  const char* name;
  const char* nameGr;
  int lowerNote, higherNote, octave;
  float volume;
  const char* glyph;
  AdditiveRecipe recipe;  // stand-in; empty partials for the drum kit
};

// Catalog order matters: index 0 is the first user instrument, 13 the guide
// instrument, 14 the instrument of song tracks that match no name.
// Volumes are set so that a single note at full velocity peaks near -6 dBFS
// through the mixer's default user and master gains (the converted samples
// are normalised, and the default master gain is 2.5).
std::vector<Instrument> instruments() {
  AdditiveRecipe plucked{{{1, 1}, {2, 0.5f}, {3, 0.3f}, {4, 0.15f}, {5, 0.08f}}, false, 0.9f, 0.003f};
  AdditiveRecipe struck{{{1, 1}, {2, 0.4f}, {3, 0.2f}, {4, 0.12f}, {6, 0.05f}}, false, 1.4f, 0.003f};
  AdditiveRecipe bowed{{{1, 1}, {2, 0.5f}, {3, 0.33f}, {4, 0.25f}, {5, 0.2f}, {6, 0.16f}, {7, 0.12f}}, true, 0, 0.08f};
  AdditiveRecipe reed{{{1, 1}, {3, 0.4f}, {5, 0.2f}, {7, 0.12f}, {9, 0.06f}}, true, 0, 0.03f};
  AdditiveRecipe brass{{{1, 0.8f}, {2, 1}, {3, 0.8f}, {4, 0.5f}, {5, 0.3f}, {6, 0.15f}}, true, 0, 0.04f};
  AdditiveRecipe pipe{{{1, 1}, {2, 0.7f}, {3, 0.4f}, {4, 0.35f}, {8, 0.25f}}, true, 0, 0.02f};
  AdditiveRecipe airy{{{1, 1}, {2, 0.15f}, {3, 0.06f}}, true, 0, 0.05f};
  AdditiveRecipe voice{{{1, 1}, {2, 0.6f}, {3, 0.45f}, {4, 0.2f}, {5, 0.1f}}, true, 0, 0.12f};
  AdditiveRecipe bar{{{1, 1}, {4, 0.35f}, {10, 0.08f}}, false, 0.6f, 0.002f};
  AdditiveRecipe bell{{{1, 1}, {4, 0.25f}}, false, 2.0f, 0.002f};
  return {
      {"piano.sfz", "Yamaha Grand Piano.sfz", "Piano", "Πιάνο", 21, 108, 4, 0.2f, "piano", struck},
      {"flute.sfz", "Flute.sfz", "Flute", "Φλάουτο", 60, 96, 5, 0.2f, "flute", airy},
      {"violin.sfz", "Violin.sfz", "Violin", "Βιολί", 55, 100, 5, 0.3f, "violin", bowed},
      {"strings.sfz", "Strings.sfz", "Strings", "Έγχορδα", 28, 96, 4, 0.3f, "strings", bowed},
      {"guitar.sfz", "Nylon String Guitar.sfz", "Guitar", "Κιθάρα", 40, 88, 4, 0.2f, "guitar", plucked},
      {"marimba.sfz", "Marimba.sfz", "Marimba", "Μαρίμπα", 45, 96, 4, 0.2f, "marimba", bar},
      {"choir.sfz", "Ahh Choir.sfz", "Choir", "Χορωδία", 48, 84, 4, 0.3f, "choir", voice},
      {"organ.sfz", "Church Organ.sfz", "Organ", "Όργανο", 36, 96, 4, 0.3f, "organ", pipe},
      {"trumpet.sfz", "Trumpet.sfz", "Trumpet", "Τρομπέτα", 54, 86, 4, 0.3f, "trumpet", brass},
      {"clarinet.sfz", "Clarinet.sfz", "Clarinet", "Κλαρινέτο", 50, 91, 4, 0.2f, "clarinet", reed},
      {"drums.sfz", "Standard.sfz", "Drumset", "Ντραμς", 35, 81, 3, 0.2f, "drums", {}},
      {"harp.sfz", "Harp.sfz", "Harp", "Άρπα", 24, 103, 4, 0.2f, "harp", plucked},
      {"bass.sfz", "Acoustic Bass.sfz", "Bass", "Μπάσο", 28, 67, 2, 0.2f, "bass", plucked},
      {"vibraphone.sfz", "Vibraphone.sfz", "Vibraphone", "Βιμπράφωνο", 53, 89, 4, 0.2f, "vibraphone", bell},
      {"keys.sfz", "Electric Piano.sfz", "Keys", "Πλήκτρα", 28, 103, 4, 0.2f, "keys", struck},
      {"cello.sfz", "Cello.sfz", "Cello", "Τσέλο", 36, 76, 3, 0.3f, "cello", bowed},
  };
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// The sample paths an SFZ names (each "sample=" runs to the end of its line).
std::vector<std::string> samplePaths(const std::string& sfz) {
  std::vector<std::string> paths;
  std::istringstream in(sfz);
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find("sample=");
    if (at == std::string::npos) continue;
    std::string p = line.substr(at + 7);
    while (!p.empty() && (p.back() == '\r' || p.back() == ' ')) p.pop_back();
    for (char& ch : p)
      if (ch == '\\') ch = '/';
    paths.push_back(p);
  }
  return paths;
}

// Copies a converted instrument and its samples; false (nothing written)
// when the SFZ or one of its samples is missing.
bool copyConverted(const fs::path& converted, const Instrument& in, const fs::path& outDir) {
  fs::path src = converted / in.source;
  if (converted.empty() || !fs::exists(src)) return false;
  std::string text = readFile(src);
  std::vector<std::string> samples = samplePaths(text);
  if (samples.empty()) return false;
  for (const std::string& s : samples)
    if (!fs::exists(converted / s)) return false;
  std::error_code ec;
  for (const std::string& s : std::set<std::string>(samples.begin(), samples.end())) {
    fs::create_directories((outDir / s).parent_path(), ec);
    fs::copy_file(converted / s, outDir / s, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
  }
  return writeFile(outDir / in.file, text);
}

// The catalog in the format the program and `sorvane import-sf2` share.
std::string catalogXml(const std::vector<Instrument>& list) {
  std::vector<sorvane::InstrumentEntry> entries;
  for (const Instrument& in : list) {
    sorvane::InstrumentEntry e;
    e.name = in.name;
    e.nameGr = in.nameGr;
    e.iconPath = std::string("instrument_") + in.glyph + ".png";
    e.soundfont = in.file;
    e.lowerNote = in.lowerNote;
    e.higherNote = in.higherNote;
    e.octave = in.octave;
    e.volume = in.volume;
    entries.push_back(e);
  }
  std::string text;
  sorvane::appendCatalogEntries("", entries, &text);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out, converted;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    else if (std::strcmp(argv[i], "--converted") == 0) converted = argv[i + 1];
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: %s --out RESOURCE_DIR [--converted DIR]\n", argv[0]);
    return 2;
  }
  const fs::path instrumentsDir = out / "Instruments";
  const fs::path generatedDir = instrumentsDir / "generated";
  fs::create_directories(generatedDir);
  fs::create_directories(out / "icons");

  writeFile(instrumentsDir / "interfaceSounds.sfz",
            writeInterfaceClicks(generatedDir.string(), "generated"));
  std::vector<Instrument> list = instruments();
  int convertedCount = 0;
  for (const Instrument& in : list) {
    if (copyConverted(converted, in, instrumentsDir)) {
      ++convertedCount;
    } else {
      std::string stem = fs::path(in.file).stem().string();
      std::string sfz = in.recipe.partials.empty()
                            ? writeGeneratedDrums(generatedDir.string(), "generated")
                            : writeAdditiveInstrument(generatedDir.string(), "generated", stem, in.recipe);
      writeFile(instrumentsDir / in.file, sfz);
    }
    IconCanvas icon;
    drawInstrumentGlyph(in.glyph, icon);
    if (!icon.savePng((out / "icons" / (std::string("instrument_") + in.glyph + ".png")).string())) {
      std::fprintf(stderr, "cannot write the icon of %s\n", in.name);
      return 1;
    }
  }
  // Not in the catalog: `sorvane import-sf2` gives it to the user's own instruments.
  IconCanvas userIcon;
  drawInstrumentGlyph("user", userIcon);
  if (!userIcon.savePng((out / "icons" / "instrument_user.png").string())) {
    std::fprintf(stderr, "cannot write the icon for imported instruments\n");
    return 1;
  }
  if (!writeFile(out / "sounds.xml", catalogXml(list))) {
    std::fprintf(stderr, "cannot write %s\n", (out / "sounds.xml").c_str());
    return 1;
  }
  std::printf("Instrument library: %d converted, %d generated\n", convertedCount,
              static_cast<int>(list.size()) - convertedCount);
  return 0;
}
