/* ZelvoDLLUpdater: updates other tools' copies of the probe library. */
#include "MainWindow.h"

int main(int argc, char** argv) { return DLLUPD_Main(argc, argv); }
