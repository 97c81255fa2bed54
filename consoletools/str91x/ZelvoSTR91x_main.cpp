/* ZelvoSTR91x: the STR91x flash over JTAG from a script and a prompt. */
#include "STR9.h"

int main(int argc, char** argv) { return STR9_Run(argc, argv); }
