/*
 * The threads of the test process by name (/proc/self/task), for the
 * checks that the worker is gone after the exit. Header-only; shared by
 * the core and the window tests.
 */
#ifndef VIZ_TESTTHREADS_H
#define VIZ_TESTTHREADS_H

#include <dirent.h>

#include <fstream>
#include <string>

/* Threads of this process with the name; -1 when the list cannot be read. */
inline int VizCountThreads(const std::string& sName) {
  int n = 0;
  DIR* d = opendir("/proc/self/task");
  if (d == nullptr) {
    return -1;
  }
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') {
      continue;
    }
    std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string s;
    std::getline(f, s);
    n += s == sName ? 1 : 0;
  }
  closedir(d);
  return n;
}

#endif
