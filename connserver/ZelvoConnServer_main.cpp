/* ZelvoConnServer: the connection server (CONNSRV_PROGRAM.h). */
#include "CONNSRV_PROGRAM.h"

int main(int argc, char** argv) { return CONNSRV_Run(argc, argv); }
