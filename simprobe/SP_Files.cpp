/* SP_Files: whole-file reads and saves of the library's own files (flash
 * images, init data, the state folder). A save writes a temporary file of
 * its own beside the target and renames it, so an interrupted save leaves
 * the old file in place, two saves of one file at once each stay whole, and
 * no other file (nor a link planted in the folder) is ever written,
 * renamed or deleted. The state files are the simulated probe's, not the
 * user's data: they are not flushed to the disk. */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "SP.h"

bool SP_ReadFile(const std::string& sPath, std::vector<uint8_t>* pData, std::string* psWhy, uint64_t MaxBytes) {
  std::string sWhy;
  int Fd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);  /* a FIFO must not block the open */
  struct stat St;
  if (Fd < 0) {
    sWhy = "cannot open \"" + sPath + "\": " + std::strerror(errno);
  } else if (fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    sWhy = "\"" + sPath + "\" is no regular file";  /* a folder, a device, a pipe */
  } else if ((uint64_t)St.st_size > MaxBytes) {
    sWhy = "\"" + sPath + "\" is larger than " + std::to_string(MaxBytes >> 20) + " MiB";
  } else {
    std::vector<uint8_t> Data((size_t)St.st_size);
    size_t Done = 0;
    for (ssize_t n = 1; n != 0 && Done < Data.size();) {
      n = read(Fd, Data.data() + Done, Data.size() - Done);
      if (n < 0 && errno != EINTR) {
        break;
      }
      Done += n > 0 ? (size_t)n : 0;
    }
    if (Done == Data.size()) {
      *pData = std::move(Data);
    } else {
      sWhy = "cannot read \"" + sPath + "\"";
    }
  }
  if (Fd >= 0) {
    close(Fd);
  }
  if (psWhy != nullptr) {
    *psWhy = sWhy;
  }
  return sWhy.empty();
}

namespace {

/* Creates a temporary file of a fresh name beside sPath, exclusively and
 * never through a link (a name already taken is skipped, never opened);
 * its descriptor, or -1. */
int _CreateTemp(const std::string& sPath, mode_t Mode, std::string* psTemp) {
  std::random_device Random;
  for (int Try = 0; Try < 64; ++Try) {
    char acTag[16];
    std::snprintf(acTag, sizeof(acTag), ".%08x", (unsigned)(Random() ^ ((uint32_t)Try * 0x9E3779B9u)));
    *psTemp = sPath + acTag + ".tmp";
    int Fd = open(psTemp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode);
    if (Fd >= 0 || (errno != EEXIST && errno != EINTR)) {
      return Fd;
    }
  }
  return -1;
}

}  // namespace

int SP_SaveFile(const std::string& sPath, const std::vector<uint8_t>& Data) {
  struct stat St;
  bool Keep = stat(sPath.c_str(), &St) == 0 && S_ISREG(St.st_mode);
  std::string sTmp;
  int Fd = _CreateTemp(sPath, Keep ? 0600 : 0666, &sTmp);
  if (Fd < 0) {
    return SP_ERR_GENERAL;
  }
  if (Keep) {
    (void)fchmod(Fd, St.st_mode & 07777);  /* the replaced file's permission bits */
  }
  bool Ok = true;
  for (size_t Done = 0; Ok && Done < Data.size();) {
    ssize_t n = write(Fd, Data.data() + Done, Data.size() - Done);
    Ok = n > 0 || (n < 0 && errno == EINTR);
    Done += n > 0 ? (size_t)n : 0;
  }
  Ok = close(Fd) == 0 && Ok;
  if (!Ok || std::rename(sTmp.c_str(), sPath.c_str()) != 0) {
    unlink(sTmp.c_str());  /* only the temporary this save made */
    return SP_ERR_GENERAL;
  }
  return 0;
}

int SP_SaveStateFile(const char* sWhat, const std::string& sPath, const std::vector<uint8_t>& Data) {
  errno = 0;
  if (SP_SaveFile(sPath, Data) == 0) {
    return 0;
  }
  const char* sWhy = errno != 0 ? std::strerror(errno) : "write failed";
  /* also on standard error: a program without an error callback must not
   * end as if its board had kept what was written to it */
  std::fprintf(stderr, "ERROR: Cannot save %s to %s: %s\n", sWhat, sPath.c_str(), sWhy);
  SP_ErrorOut("Cannot save %s to %s: %s", sWhat, sPath.c_str(), sWhy);
  SP_Session().HasError = true;
  return SP_ERR_GENERAL;
}

std::string SP_ConfigMemFile(const std::string& sStateDir, uint32_t SerialNo) {
  return sStateDir.empty() ? std::string() : sStateDir + "/probe_" + std::to_string(SerialNo) + "_config.bin";
}
