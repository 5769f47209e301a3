#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("sorvane %s\n", SORVANE_VERSION);
    return 0;
  }
  std::printf("sorvane: the window is not built yet\n");
  return 0;
}
