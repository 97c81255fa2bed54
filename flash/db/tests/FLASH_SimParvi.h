/*
 * The flash tests' simulated probe library: the Parvi simulator
 * configuration (tests/data/simparvi.json) on the shared helper of
 * testsupport, which the test extends before Start.
 *
 *   SimParvi Sim;  Sim.Config["library"]["report_devices"] = 4;  Sim.Start();
 */
#ifndef FLASH_SIMPARVI_H
#define FLASH_SIMPARVI_H

#include <string>

#include "FLASH_TestSupport.h"
#include "TESTSUPPORT_SIMPROBE.h"

namespace flashtest {

class SimParvi : public TestSimProbe {
public:
  SimParvi() : TestSimProbe(std::string(ZELVO_SOURCE_DIR) + "/flash/tests/data/simparvi.json") {}
};

}  // namespace flashtest

#endif
