/* REGTAB_TestOutput: the console text the register table prints (errors),
 * captured for the tests, and the simulated probe prepared for the
 * builder's debug-information questions. */
#ifndef REGTAB_TESTOUTPUT_H
#define REGTAB_TESTOUTPUT_H

#include <string>
#include <vector>

#include "REGTAB.h"

/* Console text so far, and a reset of it. */
std::string RT_Output();
void RT_ClearOutput();
/* Loads (or restarts) the simulated probe library with a virtual-core
 * target whose keys are sTargetKeys (JSON members, e.g. "\"fpu\": true"),
 * opened and connected; empty text when fine, else the reason. */
std::string RT_StartProbe(const std::string& sDir, const std::string& sTargetKeys);
/* The same with the device list sDevices (JSON array; the target uses its
 * first device). */
std::string RT_StartProbe(const std::string& sDir, const std::string& sTargetKeys, const std::string& sDevices);

/* GDB number of the entry named sName (exact), -1 when there is none. */
int RT_Find(const REGTAB& Table, const char* sName);

/* The first group of each match of the regular expression sPattern in s. */
std::vector<std::string> RT_Matches(const std::string& s, const char* sPattern);

#endif
