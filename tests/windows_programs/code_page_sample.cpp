// A program with lk_program()'s Windows resources and nothing else: it
// prints the code page it runs with (65001, UTF-8, by its manifest).
#include <windows.h>

#include <cstdio>

int main() {
  std::printf("%u\n", GetACP());
  return 0;
}
