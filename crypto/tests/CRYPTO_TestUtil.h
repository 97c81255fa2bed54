/*
 * Helpers of the crypto tests: hex conversion, running an outside oracle
 * (python3, openssl) whose standard output is read back line by line, and
 * running ciphratool with its exit code and output.
 */
#ifndef CRYPTO_TESTUTIL_H
#define CRYPTO_TESTUTIL_H

#include <cstdint>
#include <string>
#include <vector>

#include "TESTSUPPORT.h"

typedef std::vector<uint8_t> BYTES;

inline BYTES FromHex(const std::string& s) {
  BYTES b;
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    b.push_back((uint8_t)std::stoul(s.substr(i, 2), nullptr, 16));
  }
  return b;
}

inline std::string ToHex(const uint8_t* p, size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

inline std::string ToHex(const BYTES& b) { return ToHex(b.data(), b.size()); }

/* Runs a python3 program given as text; returns its output lines, or an
 * empty list when python3 fails. */
inline std::vector<std::string> RunPython(const std::string& sProgram) {
  std::vector<std::string> Lines;
  TestTempFolder Tmp("crypto_test_oracle_");
  std::string Out;
  if (Tmp.Dir().empty() || TestRunCommand("python3 '" + Tmp.Write("oracle.py", sProgram) + "'", &Out) != 0) {
    return Lines;
  }
  for (size_t Pos = 0, End; (End = Out.find('\n', Pos)) != std::string::npos; Pos = End + 1) {
    Lines.push_back(Out.substr(Pos, End - Pos));
  }
  return Lines;
}

/* The exit code and output of one ciphratool run. */
struct TOOL_RESULT {
  int Exit;         /* exit code, -1 when the tool did not exit normally */
  std::string Out;  /* stdout and stderr together */
};

/* Runs ciphratool with sArgs (shell words) and sStdin on its standard input;
 * backslash escapes in sStdin (such as \n) are expanded. */
inline TOOL_RESULT RunTool(const std::string& sArgs, const std::string& sStdin = "") {
  TOOL_RESULT r{-1, ""};
  r.Exit = TestRunCommand("printf '%b' '" + sStdin + "' | " ZELVO_BIN_DIR "/ciphratool " + sArgs + " 2>&1", &r.Out);
  return r;
}

/* A reproducible byte string: byte i of stream Seed. */
inline BYTES Pattern(size_t n, uint32_t Seed) {
  BYTES b(n);
  uint32_t x = Seed * 2654435761u + 1;
  for (size_t i = 0; i < n; i++) {
    x = x * 1103515245u + 12345u;
    b[i] = (uint8_t)(x >> 16);
  }
  return b;
}

#endif
