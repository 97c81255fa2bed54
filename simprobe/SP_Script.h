/* SP_Script: the script engine behind entries 61-65 and 73, the
 * "ScriptFile" command and the device scripts (SP_Script.cpp). */
#ifndef SP_SCRIPT_H
#define SP_SCRIPT_H

#include <stdint.h>

#include <string>
#include <vector>

/* Run statuses of a script call (negative: the call did not finish). */
#define SP_SCRIPT_ERR_GENERAL  (-1)  /* no such handle or function, bad arguments */
#define SP_SCRIPT_ERR_BUDGET   (-2)  /* the step budget ran out */
#define SP_SCRIPT_ERR_MEMORY   (-3)  /* a memory access (or a data index) failed */
#define SP_SCRIPT_ERR_DIV_ZERO (-4)
#define SP_SCRIPT_ERR_DEPTH    (-5)  /* calls nested too deeply */

/* Syntax check: 0, or -1 with the line and the message. */
int SP_ScriptCheck(const std::string& sSource, int* pLine, std::string* psError, uint32_t* pNumFuncs = nullptr);
/* "SPC1", version 1, source length, source. */
std::vector<uint8_t> SP_ScriptContainer(const std::string& sSource);
/* Reads and checks a file: 0 with its container, or -1 with
 * "<file>:<line>: <message>". */
int SP_ScriptCompileFile(const std::string& sPath, std::vector<uint8_t>* pContainer, std::string* psError,
                         uint32_t* pNumFuncs = nullptr);
/* An SPC1 container, or a PCV2 container whose "PCODE" entry holds one:
 * the handle (> 0), or -1. */
int32_t SP_ScriptLoad(const void* pCode, uint32_t Size);
int  SP_ScriptRelease(int32_t Handle);
void SP_ScriptReleaseAll(void);
int  SP_ScriptHasFunc(int32_t Handle, const char* sFunc);  /* 1, 0, -1 for no such handle */
/* Registers a key-value pair with a loaded script (ConfigInt reads it): 0, -1 for no such handle. */
int  SP_ScriptSetConfig(int32_t Handle, const char* sKey, const char* sValue);
/* Runs a function: the run status (0, or SP_SCRIPT_ERR_*) and its result. */
int  SP_ScriptExec(int32_t Handle, const char* sFunc, int32_t* pResult, const uint32_t* paArgs, uint32_t NumArgs,
                   const void* pData, uint32_t DataSize);

/* The entry of a "PCV2" container named sName: true with its data. */
bool SP_PCV2FindEntry(const void* pContainer, uint32_t Size, const char* sName, const void** ppData,
                      uint32_t* pDataSize);

#endif
