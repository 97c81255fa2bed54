/* ZelvoSWOViewer: shows a target's SWO stimulus-port output in a window. */
#include "SWOVIEWGUI.h"

int main(int argc, char** argv) { return SWOVIEW_Main(argc, argv); }
