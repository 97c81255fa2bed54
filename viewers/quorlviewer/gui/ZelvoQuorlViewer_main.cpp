/* ZelvoQuorlViewer: shows a target's Quorl terminals and sends input to them. */
#include "QVIEW_MAIN.h"

int main(int argc, char** argv) { return QVIEW_Main(argc, argv); }
