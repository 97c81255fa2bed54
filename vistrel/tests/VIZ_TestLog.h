/*
 * The operation log lines of the test process, captured through the log
 * sink (VIZ_TEST_SetLogSink(VizLogSink)). Header-only; shared by the core
 * and the window tests.
 */
#ifndef VIZ_TESTLOG_H
#define VIZ_TESTLOG_H

#include <mutex>
#include <string>
#include <vector>

inline std::mutex& VizLogLock() {
  static std::mutex m;
  return m;
}
inline std::vector<std::string>& VizLogLines() {
  static std::vector<std::string> v;
  return v;
}
inline void VizLogSink(const char* sLine) {
  std::lock_guard<std::mutex> g(VizLogLock());
  VizLogLines().push_back(sLine);
}
inline std::vector<std::string> VizLog() {
  std::lock_guard<std::mutex> g(VizLogLock());
  return VizLogLines();
}

#endif
