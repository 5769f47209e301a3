// An empty program: the link checks in CMakeLists.txt link a whole library into it.
int main() { return 0; }
