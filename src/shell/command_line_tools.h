#pragma once
// The subcommands of the one executable: everything that is not the
// instrument. They print to the terminal (no log redirect).

#include <ostream>
#include <string>
#include <vector>

namespace sorvane {

struct ScreenshotRequest {
  std::string path;
  int frames = 0;
};

// Parses "--screenshot FILE --frames N" (in either order). False with a
// message in `error` on anything else.
bool parseScreenshotArgs(const std::vector<std::string>& args, ScreenshotRequest& out,
                         std::string& error);

void printUsage(std::ostream& out);
void printVersion(std::ostream& out);

// `sorvane render ...`; a clear message until the offline renderer exists.
int runRenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `sorvane import-sf2 ...` with the program's folders.
int runImportSf2Command(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err);

}  // namespace sorvane
