/* SP_Files: whole-file reads and saves of the library's own files (flash
 * images, init data, the state folder). A save writes a temporary file
 * beside the target and renames it, so an interrupted save leaves the old
 * file in place. */
#include <cstdio>

#include "SP.h"

bool SP_ReadFile(const std::string& sPath, std::vector<uint8_t>* pData) {
  FILE* f = std::fopen(sPath.c_str(), "rb");
  if (f == nullptr) {
    return false;
  }
  std::vector<uint8_t> Data;
  uint8_t ac[16384];
  for (size_t n; (n = std::fread(ac, 1, sizeof(ac), f)) > 0;) {
    Data.insert(Data.end(), ac, ac + n);
  }
  bool Ok = std::ferror(f) == 0;  /* a folder opens, but reading it fails */
  std::fclose(f);
  if (Ok) {
    *pData = std::move(Data);
  }
  return Ok;
}

int SP_SaveFile(const std::string& sPath, const std::vector<uint8_t>& Data) {
  std::string sTmp = sPath + ".tmp";
  FILE* f = std::fopen(sTmp.c_str(), "wb");
  bool Ok = f != nullptr && std::fwrite(Data.data(), 1, Data.size(), f) == Data.size();
  if (f != nullptr) {
    Ok = std::fclose(f) == 0 && Ok;
  }
  if (!Ok || std::rename(sTmp.c_str(), sPath.c_str()) != 0) {
    std::remove(sTmp.c_str());
    return -1;
  }
  return 0;
}

std::string SP_ConfigMemFile(const std::string& sStateDir, uint32_t SerialNo) {
  return sStateDir.empty() ? std::string() : sStateDir + "/probe_" + std::to_string(SerialNo) + "_config.bin";
}
