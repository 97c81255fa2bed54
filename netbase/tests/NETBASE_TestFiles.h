/*
 * Test support: a private temporary folder per test (removed at the end,
 * a folder that cannot be made fails the test) and whole-file reads.
 */
#ifndef NETBASE_TESTFILES_H
#define NETBASE_TESTFILES_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SYS_TestDir.h"

class TestDir {
public:
  TestDir() { EXPECT_TRUE(m_Folder.Make("zelvo-netbase-")); }
  std::string File(const std::string& sName) const { return m_Folder.Path(sName); }
  const std::string& Path() const { return m_Folder.Dir(); }

private:
  TestTempFolder m_Folder;
};

inline std::string ReadWholeFile(const std::string& sPath) {
  std::ifstream f(sPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

/* The file's lines, each without its CR LF; a last piece without CR LF is
 * kept with the marker "<unterminated>" in front. */
inline std::vector<std::string> ReadLogLines(const std::string& sPath) {
  std::string All = ReadWholeFile(sPath);
  std::vector<std::string> Lines;
  size_t Pos = 0;
  while (Pos < All.size()) {
    size_t End = All.find("\r\n", Pos);
    if (End == std::string::npos) {
      Lines.push_back("<unterminated>" + All.substr(Pos));
      break;
    }
    Lines.push_back(All.substr(Pos, End - Pos));
    Pos = End + 2;
  }
  return Lines;
}

#endif
