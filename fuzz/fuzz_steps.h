/* The input of a fuzz target read as a program of steps: bytes one by one
 * (0 once it is used up) and short texts without NUL. */
#ifndef FUZZ_STEPS_H
#define FUZZ_STEPS_H

#include <cstddef>
#include <cstdint>
#include <string>

struct FUZZ_STEPS {
  const uint8_t* p;  /* the input */
  size_t n;          /* its size */
  size_t i;          /* the next byte */
  bool More() const { return i < n; }
  uint8_t Byte() { return i < n ? p[i++] : 0; }
  /* A text of up to MaxLen bytes (its length from the input); a NUL byte
   * becomes Nul, each byte goes through Map when one is given. */
  std::string Text(size_t MaxLen, char Nul = '0', char (*Map)(uint8_t) = nullptr) {
    size_t Len = Byte() % (MaxLen + 1);
    std::string s;
    for (size_t k = 0; k < Len && i < n; k++, i++) {
      s += Map != nullptr ? Map(p[i]) : (p[i] != 0 ? (char)p[i] : Nul);
    }
    return s;
  }
};

#endif
