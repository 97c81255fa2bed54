/* What the core's files share: registry reading with the finders' rules,
 * path joining, and the table of the updater's source files. */
#ifndef DLLUPD_INTERNAL_H
#define DLLUPD_INTERNAL_H

#include <string>
#include <vector>

#include "DLLUPD.h"
#include "SYS.h"

/* A text value cut to MaxChars characters; empty when missing, unreadable
 * or of another type. */
std::string DLLUPD__ReadText(SYS_HKEY hKey, const char* sName, size_t MaxChars = 255);
/* A 32-bit value; 0 when missing or of another type. */
uint32_t DLLUPD__ReadDword(SYS_HKEY hKey, const char* sName);
/* Names of the direct sub-keys of hRoot\sPath in the view; empty when the key cannot be opened. */
std::vector<std::string> DLLUPD__SubKeys(SYS_HKEY hRoot, const std::string& sPath, uint32_t View);
/* "a/b" (a separator only when a has none at its end). */
std::string DLLUPD__Join(const std::string& a, const std::string& b);
/* Bounded copy into a record field. */
void DLLUPD__Set(char* sField, const std::string& s, size_t FieldSize = DLLUPD_TEXT_LEN);

/* Runs every finder of job 0 (after the system folders were computed). */
void DLLUPD__RunFinders(DLLUPD_JOB* pJob, const std::string& sSys64, const std::string& sSys32);

/* Source file of a variant: the file beside the updater this build ships
 * under the tool's target name. */
const char* DLLUPD__VariantSource(int Variant);

#endif
