/*
 * The project text store's state and the helpers its two files share
 * (PROJFILE_Store.cpp: life cycle and file I/O; PROJFILE_Lines.cpp: finding,
 * reading and writing key lines).
 */
#ifndef PROJFILE_INTERNAL_H
#define PROJFILE_INTERNAL_H

#include <stdint.h>

#include <mutex>
#include <string>

#include "PROJFILE.h"

struct PROJFILE_STATE {
  int                  InitState = 0;  /* 0 not initialised, 1 ready, 2 shut down */
  std::recursive_mutex Lock;
  bool                 IsOpen = false;
  std::string          FileName;
  std::string          Text;           /* the whole file, CR LF line ends as written */
  uint32_t             NumChanges = 0; /* changes since the last open or save */
  bool                 WriteRefused = false;  /* a writer refused a value since the last clear */
};

PROJFILE_STATE& PROJFILE__State(void);

/* One operation on the store: takes the lock for its lifetime; boxes asked
 * for while it runs are shown after the lock is released, so a GUI thread
 * waiting for the store never blocks the box. */
class PROJFILE_OP {
public:
  PROJFILE_OP();
  ~PROJFILE_OP();
  PROJFILE_OP(const PROJFILE_OP&) = delete;
  PROJFILE_OP& operator=(const PROJFILE_OP&) = delete;
  /* True when a text is open; else the warning "No project file opened."
   * (nothing once the store is shut down). */
  bool CheckOpen(void);
  bool IsReady(void);  /* initialised (on first use) and not shut down */
  void Error(const std::string& sText);
  void Warning(const std::string& sText);
  PROJFILE_STATE& S;

private:
  std::unique_lock<std::recursive_mutex> m_Lock;
  std::string m_Error;
  std::string m_Warning;
};

/* "Could not save project file [<name>]\n" + sReason. */
std::string PROJFILE__SaveError(const std::string& sName, const char* sReason);

#endif
