/* ZelvoQuorlClient: relays terminal 0 of a debugger's Quorl telnet server
 * to the console. */
#include "QCLI.h"

int main(int argc, char** argv) { return QCLI_Main(argc, argv); }
