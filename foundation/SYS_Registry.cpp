/*
 * The registry stand-in: key handles and the value operations on the text
 * store of SYS_RegStore. A key handle names a root and a key path; every
 * operation reads the store afresh, so changes of other processes are seen
 * at once. Key paths use "\" (a "/" is taken as one too); empty parts and
 * separators at either end are dropped. Paths and names compare without case.
 */
#include "SYS_Internal.h"
#include "UTIL.h"
#include "SYS_RegStore_Internal.h"

#include <string.h>
#include <new>
#include <set>
#include <vector>

// Implements opening, querying, changing and listing of keys on top of the text store. An
// operation resolves its handle to a root and path, then passes a lambda to SYS__RegWithStore,
// which supplies the loaded store. Lambdas that change something set the changed flag; pointers
// into the store are used only inside the lambda. Functions that open keys return null and set the
// last error, while the value and listing functions return the error code itself.
#define SYS_REG_KEY_MAGIC 0x5245474Bu  /* "REGK" */

// Holds no store contents, so a handle stays usable when the key's record changes or vanishes;
// later calls look the path up again.
struct SYS_REG_KEY_OBJ {
  uint32_t    Magic;
  int         Root;  /* 0 = current user, 1 = local machine */
  std::string Path;  /* normalised key path, "" for the root */
};

namespace {

/* Resolves a key handle: 0 with root and path, or -1 for null or a bad handle. */
int Resolve(SYS_HKEY hKey, int* pRoot, std::string* pPath) {
  // The two root handles are compared by value before Magic is read, so they are never
  // dereferenced here.
  if (hKey == SYS_HKEY_CURRENT_USER || hKey == SYS_HKEY_LOCAL_MACHINE) {
    *pRoot = (hKey == SYS_HKEY_CURRENT_USER) ? 0 : 1;
    pPath->clear();
    return 0;
  }
  if (hKey == nullptr || hKey->Magic != SYS_REG_KEY_MAGIC) {
    return -1;
  }
  *pRoot = hKey->Root;
  *pPath = hKey->Path;
  return 0;
}

// "\A//B\" gives the parts A and B. A null or empty subkey gives none, so opening it yields the
// parent key itself.
std::vector<std::string> SplitKeyPath(const char* sSubKey) {
  std::vector<std::string> aPart;
  std::string Part;
  for (const char* s = sSubKey ? sSubKey : ""; ; s++) {
    if (*s == '\\' || *s == '/' || *s == '\0') {
      if (!Part.empty()) {
        aPart.push_back(Part);
      }
      Part.clear();
      if (*s == '\0') {
        break;
      }
    } else {
      Part += *s;
    }
  }
  return aPart;
}

std::string Join(const std::string& Base, const std::string& Part) {
  return Base.empty() ? Part : Base + "\\" + Part;
}

SYS_HKEY NewKey(int Root, const std::string& Path) {
  SYS_REG_KEY_OBJ* pKey = new (std::nothrow) SYS_REG_KEY_OBJ;
  if (pKey == nullptr) {
    SYS_SetLastError(SYS_ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pKey->Magic = SYS_REG_KEY_MAGIC;
  pKey->Root  = Root;
  pKey->Path  = Path;
  return pKey;
}

/* The stored key record for the path, or null (the root always exists). */
SYS_REG_KEYREC* FindKey(SYS_REG_STORE& Store, const std::string& Path) {
  auto It = Store.Keys.find(SYS__RegFold(Path));
  if (It != Store.Keys.end()) {
    return &It->second;
  }
  if (Path.empty()) {
    // Adds an empty record to the loaded store, so a root without stored values reads as a key
    // with no values instead of an error.
    SYS_REG_KEYREC& Root = Store.Keys[""];
    return &Root;
  }
  return nullptr;
}

bool KeyExists(const SYS_REG_STORE& Store, const std::string& Folded);

/* 1 when the key is stored or is the parent of a stored key. */
bool KeyExists(const SYS_REG_STORE& Store, const std::string& Folded) {
  if (Folded.empty() || Store.Keys.count(Folded)) {
    return true;
  }
  // In sorted order, a child would be the first entry at or after the path plus separator. The
  // separator matters: for "soft" the search finds "software\x", but that does not begin with
  // "soft\" and so is no child.
  auto It = Store.Keys.lower_bound(Folded + "\\");
  return It != Store.Keys.end() && It->first.compare(0, Folded.size() + 1, Folded + "\\") == 0;
}

/* The key's path with the case of the stored keys (or as given where new). */
std::string OpenPath(int Root, const std::string& Parent, const char* sSubKey, bool Create, int* pError) {
  std::vector<std::string> aPart = SplitKeyPath(sSubKey);
  std::string Path;
  *pError = SYS__RegWithStore(Root, Create, [&](SYS_REG_STORE& Store, int* pChanged) {
    Path = Parent;
    // Takes over the stored spelling wherever a record matches. With only "Software\Kovren"
    // stored, "software\kovren" finds no record for its first part, but the second step matches
    // and yields "Software\Kovren". When creating, each missing level gets a record of its own.
    for (const std::string& Part : aPart) {
      Path = Join(Path, Part);
      auto It = Store.Keys.find(SYS__RegFold(Path));
      if (It != Store.Keys.end()) {
        Path = It->second.Path;
      } else if (Create) {
        SYS_REG_KEYREC& Rec = Store.Keys[SYS__RegFold(Path)];
        Rec.Path  = Path;
        *pChanged = 1;
      }
    }
    return KeyExists(Store, SYS__RegFold(Path)) ? 0 : (int)SYS_ERROR_FILE_NOT_FOUND;
  });
  return Path;
}

SYS_HKEY Open(SYS_HKEY hParent, const char* sSubKey, bool Create) {
  int Root;
  std::string Parent;
  if (Resolve(hParent, &Root, &Parent) != 0) {
    SYS_SetLastError(SYS_ERROR_INVALID_HANDLE);
    return nullptr;
  }
  int Error = 0;
  // Looks without write access first, so creating a key that already exists changes nothing. The
  // second pass checks every level again, because another process may have added the key in
  // between.
  std::string Path = OpenPath(Root, Parent, sSubKey, false, &Error);
  if (Error == (int)SYS_ERROR_FILE_NOT_FOUND && Create) {
    Path = OpenPath(Root, Parent, sSubKey, true, &Error);
  }
  if (Error != 0) {
    SYS_SetLastError((uint32_t)Error);
    return nullptr;
  }
  return NewKey(Root, Path);
}

}  // namespace

SYS_HKEY SYS_REG_CreateKey(SYS_HKEY hParent, const char* sSubKey) {
  return Open(hParent, sSubKey, true);
}

SYS_HKEY SYS_REG_CreateKeyEx(SYS_HKEY hParent, const char* sSubKey, uint32_t Flags) {
  (void)Flags;  /* one view only */
  return Open(hParent, sSubKey, true);
}

SYS_HKEY SYS_REG_OpenKey(SYS_HKEY hParent, const char* sSubKey, uint32_t Flags) {
  (void)Flags;
  return Open(hParent, sSubKey, false);
}

void SYS_REG_CloseKey(SYS_HKEY hKey) {
  // The roots were not allocated by NewKey and must not be deleted, so closing them does nothing.
  if (hKey == nullptr || hKey == SYS_HKEY_CURRENT_USER || hKey == SYS_HKEY_LOCAL_MACHINE ||
      hKey->Magic != SYS_REG_KEY_MAGIC) {
    return;
  }
  hKey->Magic = 0;
  delete hKey;
}

// Returns 0 or an error code. With a null pData only type and size are reported. If the buffer is
// too small, nothing is copied and *pSize gets the needed size: a 12-byte value with *pSize at 8
// returns SYS_ERROR_MORE_DATA and 12. Data is raw bytes, with no terminator added. A null name
// means the value with the empty name.
int SYS_REG_QueryValue(SYS_HKEY hKey, const char* sName, uint32_t* pType, void* pData, uint32_t* pSize) {
  int Root;
  std::string Path;
  if (Resolve(hKey, &Root, &Path) != 0) {
    return (int)SYS_ERROR_INVALID_FUNCTION;
  }
  if (pData && pSize == nullptr) {
    return (int)SYS_ERROR_INVALID_PARAMETER;
  }
  std::string Name = sName ? sName : "";
  return SYS__RegWithStore(Root, false, [&](SYS_REG_STORE& Store, int*) {
    SYS_REG_KEYREC* pKey = FindKey(Store, Path);
    if (pKey == nullptr) {
      return (int)SYS_ERROR_FILE_NOT_FOUND;
    }
    auto It = pKey->Values.find(SYS__RegFold(Name));
    if (It == pKey->Values.end()) {
      return (int)SYS_ERROR_FILE_NOT_FOUND;
    }
    const SYS_REG_VALUE& Value = It->second;
    uint32_t Size = (uint32_t)Value.Data.size();
    if (pType) {
      *pType = Value.Type;
    }
    if (pData == nullptr) {
      if (pSize) {
        *pSize = Size;
      }
      return 0;
    }
    if (*pSize < Size) {
      *pSize = Size;
      return (int)SYS_ERROR_MORE_DATA;
    }
    memcpy(pData, Value.Data.data(), Size);
    *pSize = Size;
    return 0;
  });
}

int SYS_REG_SetValue(SYS_HKEY hKey, const char* sName, uint32_t Type, const void* pData, uint32_t Size) {
  int Root;
  std::string Path;
  if (Resolve(hKey, &Root, &Path) != 0) {
    return (int)SYS_ERROR_INVALID_FUNCTION;
  }
  if (pData == nullptr && Size) {
    return (int)SYS_ERROR_INVALID_PARAMETER;
  }
  std::string Name = sName ? sName : "";
  // Size 0 allows a null pData, which must not reach the string constructor.
  std::string Data = Size ? std::string(static_cast<const char*>(pData), Size) : std::string();
  return SYS__RegWithStore(Root, true, [&](SYS_REG_STORE& Store, int* pChanged) {
    std::string Folded = SYS__RegFold(Path);
    SYS_REG_KEYREC& Key = Store.Keys[Folded];
    if (Key.Path.empty()) {
      Key.Path = Path;  /* recreated when the store lost it */
    }
    SYS_REG_VALUE& Value = Key.Values[SYS__RegFold(Name)];
    // An existing value keeps its first spelling: setting "PATH" after "Path" replaces type and
    // data, but the name stays "Path".
    if (Value.Name.empty()) {
      Value.Name = Name;
    }
    Value.Type = Type;
    Value.Data = Data;
    *pChanged  = 1;
    return 0;
  });
}

int SYS_REG_DeleteValue(SYS_HKEY hKey, const char* sName) {
  int Root;
  std::string Path;
  if (Resolve(hKey, &Root, &Path) != 0) {
    return (int)SYS_ERROR_INVALID_FUNCTION;
  }
  std::string Name = sName ? sName : "";
  return SYS__RegWithStore(Root, true, [&](SYS_REG_STORE& Store, int* pChanged) {
    SYS_REG_KEYREC* pKey = FindKey(Store, Path);
    // Returns before the changed flag is set, so a failed delete does not mark the store as
    // changed.
    if (pKey == nullptr || pKey->Values.erase(SYS__RegFold(Name)) == 0) {
      return (int)SYS_ERROR_FILE_NOT_FOUND;
    }
    *pChanged = 1;
    return 0;
  });
}

// Lists direct children by index in folded-name order. Since each call builds the list anew,
// adding or removing keys during a listing shifts the indexes.
int SYS_REG_EnumKey(SYS_HKEY hKey, uint32_t Index, char* sBuffer, uint32_t BufferSize) {
  int Root;
  std::string Path;
  if (Resolve(hKey, &Root, &Path) != 0) {
    return (int)SYS_ERROR_INVALID_FUNCTION;
  }
  return SYS__RegWithStore(Root, false, [&](SYS_REG_STORE& Store, int*) {
    std::string Prefix = Path.empty() ? std::string() : SYS__RegFold(Path) + "\\";
    std::map<std::string, std::string> Children;  /* folded name -> name */
    // Deeper keys count through their first part, which also finds parents without a record. Under
    // "a", the keys "a\b\c", "a\b\d" and "a\e" give the children b and e; the map drops the second
    // b.
    for (const auto& Item : Store.Keys) {
      if (Item.first.empty() || Item.first.compare(0, Prefix.size(), Prefix) != 0) {
        continue;
      }
      // The prefix length comes from the folded path but fits the original one, as folding keeps
      // the length.
      std::string Rest = Item.second.Path.substr(Prefix.size());
      size_t Sep = Rest.find('\\');
      std::string Child = Rest.substr(0, Sep);
      Children.emplace(SYS__RegFold(Child), Child);
    }
    if (Index >= Children.size()) {
      return (int)SYS_ERROR_NO_MORE_ITEMS;
    }
    auto It = Children.begin();
    std::advance(It, Index);
    // The size must include the terminator: a child named "abc" needs 4 bytes. The required size
    // is not reported back.
    if (sBuffer == nullptr || BufferSize < It->second.size() + 1) {
      return (int)SYS_ERROR_MORE_DATA;
    }
    UTIL_CopyString(sBuffer, It->second.c_str(), BufferSize);
    return 0;
  });
}
