/*
 * Loading and saving the registry stand-in's text store (format in
 * SYS_RegStore_Internal.h). Store files: $KOVREN_REGISTRY_DIR/HKCU.reg and HKLM.reg
 * when the variable is set, else the user's "<config>/Kovren/registry/HKCU.reg"
 * and the machine's "/var/lib/Kovren/registry/HKLM.reg". Writers hold an
 * exclusive flock on "<store>.lock", readers a shared one.
 */
#include "SYS_Internal.h"
#include "SYS_RegStore_Internal.h"
#include "UTIL.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns a store file into a map of keys and values and back again. Loading picks the directory,
// takes the lock, reads the whole file and parses it line by line; saving formats the whole map,
// writes a temporary file and renames it over the store. A writer keeps the lock from load to
// save, so that no other writer's change is lost in between. Key and value maps are indexed by
// case-folded names, while the records keep the original spelling.
const char* const _asRootFile[2] = {"HKCU.reg", "HKLM.reg"};

std::string StoreDir(int Root) {
  const char* sDir = getenv("KOVREN_REGISTRY_DIR");
  if (sDir && sDir[0]) {
    std::string Dir = SYS__NormPath(sDir);
    while (Dir.size() > 1 && Dir.back() == '/') {
      Dir.pop_back();
    }
    return Dir;
  }
  if (Root == 0) {
    std::string Config = SYS__UserConfigDir();
    // An empty result means no directory is known; the loader reports it as path not found.
    return Config.empty() ? std::string() : Config + "/Kovren/registry";
  }
  return "/var/lib/Kovren/registry";
}

// Escapes the characters that give a line its structure, so a quote or line break inside a name
// cannot end it early. Bytes from 0x80 up pass unchanged, which keeps UTF-8 names readable.
bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '[' || c == ']' || c == '=';
}

std::string Escape(const std::string& Text) {
  std::string Out;
  for (unsigned char c : Text) {
    if (NeedsEscape(c)) {
      char acHex[4];
      // '=' becomes "%3D" and '%' itself "%25", so Unescape restores the exact text.
      snprintf(acHex, sizeof(acHex), "%%%02X", c);
      Out += acHex;
    } else {
      Out += (char)c;
    }
  }
  return Out;
}

bool Unescape(const std::string& Text, std::string* pOut) {
  pOut->clear();
  for (size_t i = 0; i < Text.size(); i++) {
    if (Text[i] != '%') {
      *pOut += Text[i];
      continue;
    }
    // Two digits must follow the '%': "%41" passes, "%4" fails.
    if (i + 2 >= Text.size()) {
      return false;
    }
    int Hi = UTIL_HexCharToVal((unsigned char)Text[i + 1]), Lo = UTIL_HexCharToVal((unsigned char)Text[i + 2]);
    if (Hi < 0 || Lo < 0) {
      return false;
    }
    *pOut += (char)(Hi * 16 + Lo);
    i += 2;
  }
  return true;
}

// Expects a line that starts with a quote, which Parse has checked. In "Port"=4:1F900000 the name
// is Port, the type 4 and the data the four bytes 1F 90 00 00. Empty data after the colon is
// valid.
bool ParseValue(const std::string& Line, SYS_REG_VALUE* pValue) {
  size_t Close = Line.find('"', 1);
  if (Close == std::string::npos || Close + 1 >= Line.size() || Line[Close + 1] != '=') {
    return false;
  }
  if (!Unescape(Line.substr(1, Close - 1), &pValue->Name)) {
    return false;
  }
  size_t Colon = Line.find(':', Close + 2);
  if (Colon == std::string::npos || Colon == Close + 2) {
    return false;
  }
  std::string Type = Line.substr(Close + 2, Colon - Close - 2);
  // Ten digits are enough for the largest 32-bit value, 4294967295, and keep strtoull from
  // overflowing; larger ten-digit numbers are refused below.
  if (Type.size() > 10 || Type.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  unsigned long long TypeValue = strtoull(Type.c_str(), nullptr, 10);
  if (TypeValue > 0xFFFFFFFFull) {
    return false;
  }
  pValue->Type = (uint32_t)TypeValue;
  std::string Hex = Line.substr(Colon + 1);
  if (Hex.size() % 2) {
    return false;
  }
  pValue->Data.clear();
  for (size_t i = 0; i < Hex.size(); i += 2) {
    int Hi = UTIL_HexCharToVal((unsigned char)Hex[i]), Lo = UTIL_HexCharToVal((unsigned char)Hex[i + 1]);
    if (Hi < 0 || Lo < 0) {
      return false;
    }
    pValue->Data += (char)(Hi * 16 + Lo);
  }
  return true;
}

// Keeps whatever lines are readable and sets Damaged for the rest instead of stopping. Repeated
// sections merge into one key, and a repeated value name takes the last entry.
void Parse(const std::string& Text, SYS_REG_STORE* pStore) {
  SYS_REG_KEYREC* pKey = nullptr;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    size_t End = Text.find('\n', Pos);
    if (End == std::string::npos) {
      End = Text.size();
    }
    std::string Line = Text.substr(Pos, End - Pos);
    Pos = End + 1;
    if (!Line.empty() && Line.back() == '\r') {
      Line.pop_back();
    }
    if (Line.empty() || Line[0] == '#') {
      continue;
    }
    if (Line[0] == '[' && Line.back() == ']') {
      std::string Path;
      if (!Unescape(Line.substr(1, Line.size() - 2), &Path)) {
        pStore->Damaged = true;
        // Without this, the values under an unreadable section header would be added to the key
        // before it.
        pKey = nullptr;
        continue;
      }
      SYS_REG_KEYREC& Key = pStore->Keys[SYS__RegFold(Path)];
      if (Key.Path.empty()) {
        Key.Path = Path;
      }
      pKey = &Key;
      continue;
    }
    SYS_REG_VALUE Value;
    if (Line[0] == '"' && pKey && ParseValue(Line, &Value)) {
      pKey->Values[SYS__RegFold(Value.Name)] = Value;
      continue;
    }
    pStore->Damaged = true;
  }
}

std::string Format(const SYS_REG_STORE& Store) {
  std::string Text = "# Registry store of the Kovren tools; one key per [section]\n";
  for (const auto& KeyItem : Store.Keys) {
    const SYS_REG_KEYREC& Key = KeyItem.second;
    Text += "[" + Escape(Key.Path) + "]\n";
    for (const auto& ValueItem : Key.Values) {
      const SYS_REG_VALUE& Value = ValueItem.second;
      Text += "\"" + Escape(Value.Name) + "\"=" + std::to_string(Value.Type) + ":";
      for (unsigned char c : Value.Data) {
        Text += UTIL_HexDigitChar(c >> 4, 1);
        Text += UTIL_HexDigitChar(c, 1);
      }
      Text += "\n";
    }
  }
  return Text;
}

// The shared mapping stores its result as the last error, so the code is read back from there.
int ErrorFromErrno(int Errno, const std::string& Path) {
  SYS__SetErrorFromErrno(Errno, Path.c_str());
  return (int)SYS_GetLastError();
}

}  // namespace

// Folds only A to Z, byte for byte, so the result has the same length as the input.
// SYS_REG_EnumKey relies on that when it cuts a prefix off the unfolded path.
std::string SYS__RegFold(const std::string& Text) {
  std::string Out = Text;
  for (char& c : Out) {
    if (c >= 'A' && c <= 'Z') {
      c = (char)(c - 'A' + 'a');
    }
  }
  return Out;
}

void SYS__RegUnlock(SYS_HANDLE hLock) {
  if (hLock != SYS_INVALID_HANDLE) {
    SYS_FILE_Close(hLock);  /* drops the flock */
  }
}

// Returns 0 or an error code. On success the lock stays held for the caller to release, though a
// reader may get SYS_INVALID_HANDLE with a valid result; on failure no lock is left behind.
int SYS__RegLoadLocked(int Root, bool Write, SYS_REG_STORE* pStore, SYS_HANDLE* phLock) {
  *phLock = SYS_INVALID_HANDLE;
  std::string Dir = StoreDir(Root);
  if (Dir.empty()) {
    return (int)SYS_ERROR_PATH_NOT_FOUND;
  }
  std::string File = Dir + "/" + _asRootFile[Root];
  struct stat St;
  if (stat(Dir.c_str(), &St) != 0) {
    if (!Write) {
      return 0;  /* no store yet: empty */
    }
    if (SYS__MakeDirs(Dir) != 0) {
      return (int)SYS_GetLastError();
    }
  }
  /* A reader that cannot open the lock file at all reads without it. */
  SYS_HANDLE hLock = SYS_FILE_OpenLock((File + ".lock").c_str(), Write ? 0 : 1, Root == 0 ? 0600 : 0644);
  if (hLock == SYS_INVALID_HANDLE && Write) {
    return (int)SYS_GetLastError();
  }
  *phLock = hLock;
  FILE* pFile = fopen(File.c_str(), "rbe");
  if (pFile == nullptr) {
    // A missing file is an empty store, and the lock is kept because a writer still needs it for
    // the save.
    if (errno == ENOENT) {
      return 0;
    }
    int Error = ErrorFromErrno(errno, File);
    SYS__RegUnlock(hLock);
    *phLock = SYS_INVALID_HANDLE;
    return Error;
  }
  std::string Text;
  char acBuf[8192];
  size_t n;
  while ((n = fread(acBuf, 1, sizeof(acBuf), pFile)) > 0) {
    Text.append(acBuf, n);
  }
  bool Failed = ferror(pFile) != 0;
  fclose(pFile);
  if (Failed) {
    SYS__RegUnlock(hLock);
    *phLock = SYS_INVALID_HANDLE;
    return (int)SYS_ERROR_GEN_FAILURE;
  }
  Parse(Text, pStore);
  return 0;
}

// Needs the lock from a writing load, which also made the directory. The lock is released on
// failure too, so the caller must not use it again.
int SYS__RegSaveAndUnlock(int Root, const SYS_REG_STORE& Store, SYS_HANDLE hLock) {
  std::string File = StoreDir(Root) + "/" + _asRootFile[Root];
  std::string Temp = File + ".tmp." + std::to_string((unsigned)getpid()) + "." + std::to_string(SYS_GetCurrentThreadId());
  std::string Text = Format(Store);
  int Error = 0;
  // Process and thread id in the name keep concurrent savers apart, and O_EXCL refuses a file that
  // already exists.
  int Fd = open(Temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL | O_CLOEXEC | O_NOFOLLOW, Root == 0 ? 0600 : 0644);
  if (Fd < 0) {
    Error = ErrorFromErrno(errno, Temp);
  } else {
    size_t Done = 0;
    while (Done < Text.size() && Error == 0) {
      ssize_t w = write(Fd, Text.data() + Done, Text.size() - Done);
      if (w < 0 && errno != EINTR) {
        Error = ErrorFromErrno(errno, Temp);
      } else if (w > 0) {
        Done += (size_t)w;
      }
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (Error == 0 && fsync(Fd) != 0) {
      Error = ErrorFromErrno(errno, Temp);
    }
    if (close(Fd) != 0 && Error == 0) {
      Error = ErrorFromErrno(errno, Temp);
    }
    // The rename swaps the file in one step, so even a reader without the lock opens either the
    // old or the new store. It also replaces the inode, which is why the lock lives in a separate
    // file.
    if (Error == 0 && rename(Temp.c_str(), File.c_str()) != 0) {
      Error = ErrorFromErrno(errno, File);
    }
    if (Error != 0) {
      unlink(Temp.c_str());
    }
  }
  SYS__RegUnlock(hLock);
  return Error;
}
