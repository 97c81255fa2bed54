/* ZelvoConfig: lists and configures probes and updates their firmware. */
#include "PCFG.h"

int main(int argc, char** argv) { return PCFG_Main(argc, argv); }
