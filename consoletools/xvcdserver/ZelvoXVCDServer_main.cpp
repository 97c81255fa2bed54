/* ZelvoXVCDServer: serves the Xilinx Virtual Cable protocol on the JTAG chain of a probe's target. */
#include "XVCD.h"

int main(int argc, char** argv) { return XVCD_Run(argc, argv); }
