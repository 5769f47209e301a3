#include <GLFW/glfw3.h>

#include <string>

namespace sorvane {

// Version of the window library, for --version.
std::string guiLibraryVersions() { return std::string("GLFW ") + glfwGetVersionString(); }

}  // namespace sorvane
