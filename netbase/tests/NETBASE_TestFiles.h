/*
 * Test support: a private temporary folder per test (removed at the end)
 * and whole-file reads.
 */
#ifndef NETBASE_TESTFILES_H
#define NETBASE_TESTFILES_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <ftw.h>
#include <stdlib.h>

class TestDir {
public:
  TestDir() {
    char ac[] = "/tmp/zelvo-netbase-XXXXXX";
    if (mkdtemp(ac)) {
      m_Path = ac;
    }
  }
  ~TestDir() {
    if (!m_Path.empty()) {
      nftw(m_Path.c_str(), [](const char* s, const struct stat*, int, struct FTW*) { return remove(s); }, 16,
           FTW_DEPTH | FTW_PHYS);
    }
  }
  std::string File(const std::string& sName) const { return m_Path + "/" + sName; }
  const std::string& Path() const { return m_Path; }

private:
  std::string m_Path;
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
