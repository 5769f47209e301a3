#pragma once
// Replacing a file whole: the bytes go to a temporary file beside it, are
// flushed to the disk, and the temporary file is renamed over the old one.
// A crash or a full disk leaves the old file or the new one, never a mix.
// Thread-safe; one writer per path at a time.

#include <string>

namespace sorvane {

enum class FileWriteStatus { Ok, CannotCreate, CannotWrite };

// Anything but Ok comes with `error` ("PATH: reason"): the old file is then
// untouched and no temporary file is left behind. CannotCreate: the
// temporary file could not be made (a missing folder, no permission).
FileWriteStatus writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace sorvane
