/* One input of a project-reader target: the bytes as a project file in the
 * scratch folder, opened in the text store, read into the project record
 * and, when that was read, written back into the store. */
#ifndef FUZZ_PROJECT_COMMON_H
#define FUZZ_PROJECT_COMMON_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "APP.h"
#include "PROJFILE.h"
#include "fuzz_scratch.h"

/* pfRead: true when the record was read; pfWrite then writes it back. */
template <typename READ, typename WRITE>
int FUZZ_ProjectRoundTrip(const uint8_t* pData, size_t Size, READ&& pfRead, WRITE&& pfWrite) {
  std::string sFile = FUZZ_WriteScratch("input.parvi", pData, Size);
  APP_ResetReporting();
  if (PROJFILE_Open(sFile.c_str()) != 0) {
    return 0;
  }
  if (pfRead()) {
    pfWrite();
  }
  PROJFILE_Close();
  return 0;
}

#endif
