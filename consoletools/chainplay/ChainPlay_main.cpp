/* ChainPlay: plays an SVF file into the JTAG chain of a target through one probe. */
#include "CHAINPLAY.h"

int main(int argc, char** argv) { return CHAINPLAY_Run(argc, argv); }
