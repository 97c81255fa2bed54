/*
 * The text store behind the registry stand-in (internal to the system
 * layer). One file per root; each operation loads the file under a lock,
 * and a change is written to a temporary file beside it that then replaces
 * it, so two processes can write at once and an interrupted save never
 * destroys the store.
 *
 * File format, one item per line:
 *   [Software\Kovren\Zelvo]          a key (its path from the root)
 *   "InstallPath"=1:2f6f70742f00      a value of that key: type, then the data in hex
 * In key paths and value names the bytes % " [ ] = and control characters
 * are written as %XX. Lines starting with "#" and empty lines are ignored.
 */
#ifndef SYS_REGSTORE_INTERNAL_H
#define SYS_REGSTORE_INTERNAL_H

#include "SYS.h"

#include <map>
#include <string>

#define SYS_ERROR_BADDB 1009u  /* the store file cannot be understood */

struct SYS_REG_VALUE {
  std::string Name;  /* as first written */
  uint32_t    Type;
  std::string Data;
};

struct SYS_REG_KEYREC {
  std::string                          Path;    /* as first created; "" for the root */
  std::map<std::string, SYS_REG_VALUE> Values;  /* by lower-case name */
};

struct SYS_REG_STORE {
  std::map<std::string, SYS_REG_KEYREC> Keys;  /* by lower-case path */
  bool                                  Damaged = false;  /* a line could not be read */
};

/* Lower-case form used for lookups. */
std::string SYS__RegFold(const std::string& Text);
/* Runs Op(store, &Changed) on the store of the root (0 = current user,
 * 1 = local machine) under the store's lock. Op returns 0 or a system error
 * number; with Write and Changed set by Op the store is saved (a damaged
 * store is never written: SYS_ERROR_BADDB). Returns Op's result or the
 * error of loading or saving. */
template <typename OP>
int SYS__RegWithStore(int Root, bool Write, OP Op);

/* Loads the store under a shared (reading) or exclusive (Write) lock; a
 * missing store is empty. 0 or a system error; *phLock is for the calls below. */
int  SYS__RegLoadLocked(int Root, bool Write, SYS_REG_STORE* pStore, SYS_HANDLE* phLock);
/* Writes the store through a temporary file and drops the lock; 0 or an error. */
int  SYS__RegSaveAndUnlock(int Root, const SYS_REG_STORE& Store, SYS_HANDLE hLock);
void SYS__RegUnlock(SYS_HANDLE hLock);  /* drops the lock without saving */

template <typename OP>
int SYS__RegWithStore(int Root, bool Write, OP Op) {
  SYS_REG_STORE Store;
  SYS_HANDLE hLock = SYS_INVALID_HANDLE;
  int r = SYS__RegLoadLocked(Root, Write, &Store, &hLock);
  if (r != 0) {
    return r;
  }
  int Changed = 0;
  int Error = Op(Store, &Changed);
  if (Error == 0 && Write && Changed) {
    if (Store.Damaged) {
      SYS__RegUnlock(hLock);
      return (int)SYS_ERROR_BADDB;
    }
    return SYS__RegSaveAndUnlock(Root, Store, hLock);
  }
  SYS__RegUnlock(hLock);
  return Error;
}

#endif
