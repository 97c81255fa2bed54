/*
 * Test support for the log and output tests: a log file's lines.
 */
#ifndef NETBASE_TESTLOG_H
#define NETBASE_TESTLOG_H

#include <string>
#include <vector>

#include "TESTSUPPORT.h"

/* The file's lines, each without its CR LF; a last piece without CR LF is
 * kept with the marker "<unterminated>" in front. */
inline std::vector<std::string> ReadLogLines(const std::string& sPath) {
  std::string All = TestReadFile(sPath, "");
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
