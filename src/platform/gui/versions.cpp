/*
 * Builds one line naming GLFW's version as reported at run time, the FreeType version compiled in
 * from its headers, and FreeImage's run-time version.
 */
#include "platform/gui/versions.h"

#include <FreeImage.h>
#include <GLFW/glfw3.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace sorvane {

std::string guiLibraryVersions() {
  std::string s = std::string("GLFW ") + glfwGetVersionString();
  s += ", FreeType " + std::to_string(FREETYPE_MAJOR) + "." + std::to_string(FREETYPE_MINOR) + "." +
       std::to_string(FREETYPE_PATCH);
  s += std::string(", FreeImage ") + FreeImage_GetVersion();
  return s;
}

}  // namespace sorvane
