#pragma once
// `sorvane import-sf2 FILE.sf2 [--preset NAME|NUMBER ...] [--list] [--force]`:
// converts presets of a SoundFont into SFZ instruments of the user's library
// (see user_instruments.h) with an icon and a catalog entry each, so they
// follow the shipped instruments in the program's catalog.
//
// The conversion runs polyphone's command line (argv only, no shell) in a
// private folder beside the library, then copies each chosen preset and the
// samples it uses. Nothing the user has is replaced without --force, and
// nothing is written when a check fails (unknown preset, catalog full).
// Runs on the calling thread; prints progress to `out`.

#include <ostream>
#include <string>
#include <vector>

namespace sorvane {

class Clock;

struct ImportSf2Setup {
  std::string resourceDir;   // shipped catalog and the icon for new instruments
  std::string userDataDir;   // the user's library; created when missing
  std::string polyphone = "polyphone";
  Clock* clock = nullptr;    // null: a steady clock
};

// The folders of the running program (computeFolders, userDataFolder).
ImportSf2Setup defaultImportSf2Setup();

// Exit status: 0 done, 1 refused or failed (with a message on `err`), 2 usage.
int runImportSf2(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const ImportSf2Setup& setup);

}  // namespace sorvane
