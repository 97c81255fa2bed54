/* REGTAB_TestOutput: the console text the register table prints (errors),
 * captured for the tests, and the simulated probe prepared for the
 * builder's debug-information questions. */
#ifndef REGTAB_TESTOUTPUT_H
#define REGTAB_TESTOUTPUT_H

#include <string>

/* Console text so far, and a reset of it. */
std::string RT_Output();
void RT_ClearOutput();
/* Loads (or restarts) the simulated probe library with a virtual-core
 * target whose keys are sTargetKeys (JSON members, e.g. "\"fpu\": true"),
 * opened and connected; empty text when fine, else the reason. */
std::string RT_StartProbe(const std::string& sDir, const std::string& sTargetKeys);

#endif
