// The C library's memory and string functions that the compiler and the
// C++ library call, for the program on DOS. Data pointers are offsets in
// DS, and ES equals DS throughout the run, so the string instructions
// reach them directly, with 32-bit addresses: the heap may reach beyond
// the segment's first 64 KB. This file is compiled without builtins, so
// that none of these loops is turned into a call to itself.
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* to, const void* from, size_t n) {
  void* d = to;
  asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
  return to;
}

void* memmove(void* to, const void* from, size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (d <= s || d >= s + n) return memcpy(to, from, n);
  // Overlapping with the target above: copy from the end down.
  d += n - 1;
  s += n - 1;
  asm volatile("std\n\trep movsb (%%esi), %%es:(%%edi)\n\tcld"
               : "+D"(d), "+S"(s), "+c"(n)
               :
               : "memory");
  return to;
}

void* memset(void* to, int value, size_t n) {
  void* d = to;
  asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  return to;
}

int memcmp(const void* a, const void* b, size_t n) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* from, int value, size_t n) {
  const auto* s = static_cast<const unsigned char*>(from);
  const auto wanted = static_cast<unsigned char>(value);
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == wanted) return const_cast<unsigned char*>(s + i);
  }
  return nullptr;
}

size_t strlen(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

int tolower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
int toupper(int c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

}  // extern "C"
