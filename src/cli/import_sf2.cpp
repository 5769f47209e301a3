/*
 * Converts presets of a SoundFont into instruments of the user's library. runImportSf2 parses the
 * arguments and reads the presets, and with --list it only prints them. Otherwise planImport
 * chooses the presets and their names, and catalogHasRoom checks the instrument count. The font is
 * decompressed first if its samples are compressed, then converted by the external polyphone
 * program inside a scratch folder. For each preset, install copies the SFZ and its samples into
 * Instruments/, levels it, and adds an icon and a catalog entry. Last, the entries go into the
 * user's sounds.xml through a temporary file and a rename.
 */
#include "cli/import_sf2.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cli/render.h"
#include "cli/soundfont_presets.h"
#include "cli/soundfont_sf3.h"
#include "cli/user_instruments.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/safe_name.h"
#include "platform/scratch_folder.h"
#include "platform/shell_command.h"
#include "sound/instrument_catalog.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// Drawn at build time beside the shipped instruments' icons; copied for
// each imported instrument so the user can replace it with a picture of their own.
constexpr const char* kUserInstrumentIcon = "icons/instrument_user.png";

struct Args {
  std::string file;
  std::vector<std::string> presets;
  std::string name;  // --name: the one imported preset's new name
  bool list = false, force = false, help = false;
};

// A preset to import and the name it gets in the user's library.
struct Planned {
  SoundFontPreset preset;
  std::string name;
  bool replaces = false;  // the user has an instrument of that name
  // True when the user's catalog already has an entry of exactly this name, so importing it adds
  // no entry to the count.
  bool inCatalog = false;
};

void usage(std::ostream& os) {
  os << "usage: sorvane import-sf2 FILE.sf2|FILE.sf3 [--preset NAME|NUMBER ...] [--name NEW] [--list] [--force]\n"
        "  Converts presets of a SoundFont into instruments of your own, which the options\n"
        "  page shows after the shipped ones. Without --preset every preset is imported.\n"
        "  --preset NAME|NUMBER  the preset's name, its program number (0..127, lowest bank\n"
        "                        first) or BANK:PROGRAM; may be given several times\n"
        "  --name NEW            the name of the one preset imported (when two fonts have a\n"
        "                        \"Standard\" kit, or to keep a shipped name free)\n"
        "  --list                list the presets as BANK:PROGRAM NAME and stop\n"
        "  --force               replace instruments of the same name you already have, entry and all\n";
}

// Returns 0 to go on, or 2 after printing the usage error. The first word not starting with '-',
// or a lone "-", is the file, and a second such word is an unknown argument. With --help no file
// is needed.
int parseArgs(const std::vector<std::string>& args, Args* a, std::ostream& err) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s == "--help" || s == "-h") a->help = true;
    else if (s == "--list") a->list = true;
    else if (s == "--force") a->force = true;
    else if (s == "--preset" || s == "--name") {
      if (i + 1 >= args.size()) {
        err << "sorvane import-sf2: " << s << " needs a " << (s == "--name" ? "name" : "name or number") << "\n";
        return 2;
      }
      if (s == "--name") a->name = args[++i];
      else a->presets.push_back(args[++i]);
    } else if (a->file.empty() && (s.empty() || s[0] != '-' || s == "-")) {
      a->file = s;
    } else {
      err << "sorvane import-sf2: unknown argument \"" << s << "\"\n";
      usage(err);
      return 2;
    }
  }
  if (!a->help && a->file.empty()) {
    usage(err);
    return 2;
  }
  return 0;
}

// The whole string must be a non-negative decimal number: "12" passes, while "12a", "-1" and ""
// fail.
bool parseNumber(const std::string& s, int* v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && *v >= 0;
}

std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The preset `wanted` names: BANK:PROGRAM, a program number (its lowest
// bank), or a name (letter case ignored).
const SoundFontPreset* findPreset(const std::vector<SoundFontPreset>& presets,
                                  const std::string& wanted) {
  // "0:5" means bank 0, program 5, and "5" leaves bank at -1 so any bank matches. If either side
  // of a colon is not a number, as in "Pad:2", the whole string is compared as a name. Among
  // matches the lowest bank wins, and among equal banks the first in the list.
  int bank = -1, program = -1;
  const size_t colon = wanted.find(':');
  const bool numeric = colon == std::string::npos
                           ? parseNumber(wanted, &program)
                           : parseNumber(wanted.substr(0, colon), &bank) &&
                                 parseNumber(wanted.substr(colon + 1), &program);
  const SoundFontPreset* best = nullptr;
  for (const SoundFontPreset& p : presets) {
    bool match = numeric ? p.program == program && (bank < 0 || p.bank == bank)
                         : lowered(p.name) == lowered(wanted);
    if (match && (best == nullptr || p.bank < best->bank)) best = &p;
  }
  return best;
}

// Pads with zeros to at least three digits, as in polyphone's folder and file names: 5 gives
// "005", and 127 stays "127".
std::string threeDigits(int n) {
  std::string s = std::to_string(n);
  return std::string(s.size() < 3 ? 3 - s.size() : 0, '0') + s;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns the last `count` lines, each indented by two spaces, for quoting the end of polyphone's
// log.
std::string lastLines(const std::string& text, size_t count) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string tail;
  for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
    tail += "  " + lines[i] + "\n";
  return tail;
}


// Chooses the presets and their names, and checks what the user already has.
bool planImport(const Args& a, const std::vector<SoundFontPreset>& presets,
                const ImportSf2Setup& setup, std::vector<Planned>* plan, std::ostream& err) {
  // Without --preset every preset is chosen. Each --preset adds its match only once, so naming one
  // preset twice, or by name and by number, imports it once.
  std::vector<const SoundFontPreset*> chosen;
  if (a.presets.empty()) {
    for (const SoundFontPreset& p : presets) chosen.push_back(&p);
  }
  for (const std::string& wanted : a.presets) {
    const SoundFontPreset* p = findPreset(presets, wanted);
    if (p == nullptr) {
      err << "sorvane import-sf2: " << a.file << " has no preset \"" << wanted
          << "\"; see sorvane import-sf2 " << a.file << " --list\n";
      return false;
    }
    if (std::find(chosen.begin(), chosen.end(), p) == chosen.end()) chosen.push_back(p);
  }
  if (!a.name.empty() && chosen.size() != 1) {
    err << "sorvane import-sf2: --name names one preset, and " << chosen.size()
        << " are chosen; choose one with --preset\n";
    return false;
  }
  if (!a.name.empty() && safeInstrumentName(a.name).empty()) {
    err << "sorvane import-sf2: \"" << a.name << "\" cannot be an instrument's name\n";
    return false;
  }
  InstrumentCatalog user, shipped;
  user.loadUserEntries(setup.userDataDir, setup.resourceDir, [](const std::string&) {});
  shipped.load(setup.resourceDir, "", [](const std::string&) {});
  bool clash = false;
  for (const SoundFontPreset* p : chosen) {
    // The name is --name or the preset's own name, passed through safeInstrumentName; an empty
    // result becomes "Preset BANK-PROGRAM". A name already planned, ignoring case, gets "
    // BANK-PROGRAM" appended, so "Piano" presets at 0:0 and 8:0 become "Piano" and "Piano 8-0".
    std::string name = safeInstrumentName(a.name.empty() ? p->name : a.name);
    if (name.empty()) name = "Preset " + std::to_string(p->bank) + "-" + std::to_string(p->program);
    for (const Planned& earlier : *plan)
      if (lowered(earlier.name) == lowered(name))
        name += " " + std::to_string(p->bank) + "-" + std::to_string(p->program);
    // A name that a shipped instrument already has, ignoring case, is refused and left out of the
    // plan. The loop goes on, so every clash is reported in one run.
    bool shippedName = false;
    for (const InstrumentEntry& e : shipped.entries()) shippedName = shippedName || lowered(e.name) == lowered(name);
    if (shippedName) {
      // Two buttons of one name could not be told apart; --force does not help.
      err << "sorvane import-sf2: \"" << name << "\" is the name of a shipped instrument; import "
          << (a.presets.size() == 1 ? "it" : "that preset alone") << " with --name NEW\n";
      clash = true;
      continue;
    }
    Planned next{*p, name, false, false};
    for (const InstrumentEntry& e : user.entries()) next.inCatalog = next.inCatalog || e.name == name;
    std::error_code ec;
    // A preset replaces something when the user catalog has an entry of this exact name or
    // Instruments/ already holds a folder of it. Without --force this is reported, but the preset
    // is still planned so the remaining presets get checked too.
    next.replaces = next.inCatalog || fs::exists(setup.userDataDir + "Instruments/" + name, ec);
    if (next.replaces && !a.force) {
      err << "sorvane import-sf2: you already have an instrument \"" << name << "\" (in "
          << setup.userDataDir << "Instruments/); add --force to replace it, or --name NEW to keep both\n";
      clash = true;
    }
    plan->push_back(next);
  }
  // Any refused name fails the whole plan, so nothing is converted.
  return !clash;
}

// Loads the shipped and user instruments together. Presets already in the user catalog only swap
// their entry, so only the others count toward kMaxEntries.
bool catalogHasRoom(const std::vector<Planned>& plan, const ImportSf2Setup& setup,
                    std::ostream& err) {
  InstrumentCatalog all;
  all.load(setup.resourceDir, setup.userDataDir, [](const std::string&) {});
  const int adding = static_cast<int>(
      std::count_if(plan.begin(), plan.end(), [](const Planned& p) { return !p.inCatalog; }));
  if (all.size() + adding <= InstrumentCatalog::kMaxEntries) return true;
  err << "sorvane import-sf2: the instrument catalog is full: it holds " << all.size()
      << " instruments, at most " << InstrumentCatalog::kMaxEntries << " fit, and this import adds "
      << adding;
  if (adding > 1) err << "; choose fewer with --preset";
  err << "\n";
  return false;
}

bool convert(const std::string& file, const std::string& scratch, const ImportSf2Setup& setup,
             std::ostream& out, std::ostream& err) {
  SteadyClock steady;
  // The clock from setup times the run when one is given; otherwise a local SteadyClock does.
  Clock& clock = setup.clock != nullptr ? *setup.clock : steady;
  ProgramRun run;
  // An absolute path never reads as an option; polyphone keeps its settings
  // in the scratch folder instead of the user's home.
  run.argv = {setup.polyphone, "-3", "-i", fs::absolute(file).string(), "-d", scratch,
              "-o", "converted", "-c", "110"};
  run.environment = {"QT_QPA_PLATFORM=offscreen", "HOME=" + scratch, "XDG_CONFIG_HOME=" + scratch,
                     "XDG_RUNTIME_DIR=" + scratch};
  run.outputPath = scratch + "/polyphone.log";
  out << "Converting " << file << " with polyphone (this can take a while)..." << std::endl;
  // The callback receives the elapsed seconds and prints at every fifth whole second, so a long
  // conversion shows progress.
  ShellResult r = runProgram(run, clock, [&out](double seconds) {
    const int s = static_cast<int>(seconds);
    if (s % 5 == 0) out << "  ... " << s << " s" << std::endl;
  });
  if (!r.started) {
    err << "sorvane import-sf2: cannot start " << setup.polyphone
        << " (install the Debian package polyphone)\n";
    return false;
  }
  if (r.exitStatus != 0) {
    err << "sorvane import-sf2: polyphone could not convert " << file << " (exit status "
        << r.exitStatus << "):\n" << lastLines(readText(run.outputPath), 5);
    return false;
  }
  return true;
}

// The SFZ polyphone wrote for `p`: converted/BBB/PPP_<name>.sfz.
std::string convertedSfz(const std::string& scratch, const SoundFontPreset& p) {
  // Trace: bank 0, program 5 looks in converted/000 for a file starting with "005_" and ending in
  // .sfz. The first such file listed is taken, and a missing folder or no match gives an empty
  // string.
  const fs::path bankDir = fs::path(scratch) / "converted" / threeDigits(p.bank);
  const std::string prefix = threeDigits(p.program) + "_";
  std::error_code ec;
  for (fs::directory_iterator it(bankDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.rfind(prefix, 0) == 0 && it->path().extension() == ".sfz") return it->path().string();
  }
  return {};
}

// Shipped instruments are levelled so that one note at full velocity peaks
// near -6 dBFS through the mixer at its default steppers (each x2.5); an
// imported one gets the same, measured on a note of its range, so it does not
// play 10 dB louder than the others and into the limiter.
constexpr float kLevelTargetDb = -6.0f - 15.92f;

void levelInstrument(const std::string& sfzPath, const CopiedInstrument& copied, std::ostream& out) {
  // Measures at middle C (note 60) when the range holds it, else at the middle of the range, so
  // keys 72..96 give 84.
  const int note = copied.lowKey <= 60 && 60 <= copied.highKey ? 60 : (copied.lowKey + copied.highKey) / 2;
  const float peak = instrumentPeak(sfzPath, note, 127, 1.0);
  if (!(peak > 1e-6f)) return;  // silent: nothing to measure
  // This is the gain that brings the measured peak to -21.92 dBFS, where 15.92 dB equals
  // 20·log10(2.5·2.5). A peak of 0.5 (-6.02 dB) gives -15.9 dB. Changes smaller than 0.5 dB are
  // skipped, and otherwise the SFZ is rewritten in place with shiftSfzLevel.
  const float db = kLevelTargetDb - 20.0f * std::log10(peak);
  if (std::fabs(db) < 0.5f) return;
  std::ifstream in(sfzPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  std::ofstream(sfzPath, std::ios::binary | std::ios::trunc) << shiftSfzLevel(text.str(), db);
  char line[96];
  std::snprintf(line, sizeof line, "  level set by %+.1f dB to match the shipped instruments\n", db);
  out << line;
}

// Copies one converted preset into the library; the old instrument of the
// same name goes only once the new one is complete.
bool install(const Planned& p, const std::string& scratch, const ImportSf2Setup& setup,
             InstrumentEntry* entry, std::ostream& out, std::ostream& err) {
  // A preset with no converted SFZ fails on its own; runImportSf2 goes on with the other presets.
  const std::string sfz = convertedSfz(scratch, p.preset);
  if (sfz.empty()) {
    err << "sorvane import-sf2: polyphone wrote nothing for preset " << p.preset.bank << ":"
        << p.preset.program << " \"" << p.preset.name << "\"\n";
    return false;
  }
  const std::string instruments = setup.userDataDir + "Instruments/";
  const std::string staging = scratch + "/staged";
  std::error_code ec;
  // The staging folder is emptied first, so files left by the previous preset do not end up in
  // this one.
  fs::remove_all(staging, ec);
  CopiedInstrument copied;
  std::string error;
  if (!copySfzWithSamples(sfz, scratch + "/converted", staging, p.name + ".sfz", &copied, &error)) {
    err << "sorvane import-sf2: " << error << "\n";
    return false;
  }
  levelInstrument(staging + "/" + p.name + ".sfz", copied, out);
  fs::create_directories(instruments, ec);
  // The old instrument folder is deleted only now, after the new one is complete and levelled, and
  // then the staged folder is renamed into its place. Each call taking an error_code clears it on
  // success, so `ec` here reports only the rename.
  fs::remove_all(instruments + p.name, ec);
  fs::rename(staging, instruments + p.name, ec);
  if (ec) {
    err << "sorvane import-sf2: cannot write " << instruments << p.name << ": " << ec.message() << "\n";
    return false;
  }
  fs::create_directories(setup.userDataDir + "icons", ec);
  // A missing icon is not an error: the instrument is still imported, just without its picture.
  fs::copy_file(setup.resourceDir + kUserInstrumentIcon, setup.userDataDir + "icons/" + p.name + ".png",
                fs::copy_options::overwrite_existing, ec);
  if (ec) out << "  (no icon: " << setup.resourceDir << kUserInstrumentIcon << " is missing)\n";
  *entry = userCatalogEntry(p.name, copied.lowKey, copied.highKey);
  entry->soundfont = p.name + "/" + p.name + ".sfz";
  entry->iconPath = setup.userDataDir + "icons/" + p.name + ".png";
  out << "Imported \"" << p.name << "\": " << copied.samples << " samples, notes "
      << entry->lowerNote << " to " << entry->higherNote << std::endl;
  return true;
}

bool writeCatalog(const std::string& path, const std::string& text, std::ostream& err) {
  // The text goes to PATH.new and is then renamed over the catalog, so a failed write leaves the
  // old sounds.xml as it was.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      err << "sorvane import-sf2: cannot write " << temporary << "\n";
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) err << "sorvane import-sf2: cannot write " << path << ": " << ec.message() << "\n";
  return !ec;
}

}  // namespace

ImportSf2Setup defaultImportSf2Setup() {
  ImportSf2Setup s;
  s.resourceDir = computeFolders(executableDir()).resource;
  s.userDataDir = userDataFolder();
  return s;
}

int runImportSf2(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const ImportSf2Setup& setup) {
  Args a;
  if (int rc = parseArgs(args, &a, err); rc != 0) return rc;
  if (a.help) {
    usage(out);
    return 0;
  }
  std::vector<SoundFontPreset> presets;
  std::string error;
  if (!readSoundFontPresets(a.file, &presets, &error)) {
    err << "sorvane import-sf2: " << error << "\n";
    return 1;
  }
  if (a.list) {
    // --list sorts a copy by bank, then program, and stable_sort keeps presets with the same bank
    // and program in font order.
    std::vector<SoundFontPreset> sorted = presets;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) {
      return x.bank != y.bank ? x.bank < y.bank : x.program < y.program;
    });
    for (const SoundFontPreset& p : sorted) out << p.bank << ":" << p.program << " " << p.name << "\n";
    return 0;
  }
  std::vector<Planned> plan;
  if (!planImport(a, presets, setup, &plan, err) || !catalogHasRoom(plan, setup, err)) return 1;
  const std::string catalogPath = setup.userDataDir + "sounds.xml";
  const std::string catalogText = readText(catalogPath);
  std::string updated;
  // Appending no entries checks for the closing tag before the slow conversion starts, so a
  // damaged sounds.xml stops the import early.
  if (!appendCatalogEntries(catalogText, {}, &updated)) {
    err << "sorvane import-sf2: " << catalogPath
        << " has no closing </instruments>; mend or move it, then import again\n";
    return 1;
  }
  if (!ensureFolder(setup.userDataDir)) {
    err << "sorvane import-sf2: cannot create " << setup.userDataDir << "\n";
    return 1;
  }
  // A private folder for the conversion, beside the user's library.
  ScratchFolder scratch(setup.userDataDir + ".import-");
  // An empty path means the working folder could not be made.
  if (scratch.path().empty()) {
    err << "sorvane import-sf2: cannot create a working folder in " << setup.userDataDir << "\n";
    return 1;
  }
  std::string plain = a.file;
  if (isCompressedSoundFont(a.file)) {
    // The converter reads plain SF2 only: decode the Ogg Vorbis samples first.
    plain = scratch.path() + "/decompressed.sf2";
    out << "Decompressing the samples of " << a.file << "..." << std::endl;
    int shown = 0;
    std::string why;
    if (!decompressSoundFont(a.file, plain, &why, [&out, &shown](int done, int total) {
          // A progress line is printed at each new tenth: with 250 samples, lines appear after 25,
          // 50 and so on.
          const int tenth = done * 10 / total;
          if (tenth > shown) {
            shown = tenth;
            out << "  ... " << done << " of " << total << " samples" << std::endl;
          }
        })) {
      err << "sorvane import-sf2: " << why << "\n";
      return 1;
    }
  }
  if (!convert(plain, scratch.path(), setup, out, err)) return 1;
  std::vector<InstrumentEntry> added;
  bool ok = true;
  // Each planned preset is installed on its own. A failure marks the run as failed, but the other
  // presets are still installed.
  for (const Planned& p : plan) {
    InstrumentEntry entry;
    if (!install(p, scratch.path(), setup, &entry, out, err)) {
      ok = false;
      continue;
    }
    // A replaced instrument gets a new entry too: its note range and octave
    // may have changed with the new conversion.
    added.push_back(entry);
  }
  std::string kept = catalogText;
  // Entries with the names just installed are removed first and then appended again, so a replaced
  // instrument ends up with one entry, not two.
  for (const InstrumentEntry& e : added) kept = removeCatalogEntry(kept, e.name);
  if (!added.empty() && !(appendCatalogEntries(kept, added, &updated) &&
                          writeCatalog(catalogPath, updated, err)))
    return 1;
  // The closing note is shown when anything was added or nothing failed. The exit status is 0 only
  // if every planned preset was installed.
  if (!added.empty() || ok)
    out << "Your instruments are in " << setup.userDataDir
        << "Instruments/; the options page shows them after the shipped ones.\n";
  return ok ? 0 : 1;
}

}  // namespace sorvane
