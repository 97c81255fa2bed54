/*
 * GUISRV_MAIN: the entry of the program ZelvoGUIServer (takes no options);
 * 0 in every case.
 */
#ifndef GUISRV_MAIN_H
#define GUISRV_MAIN_H

int GUISRV_Main(int argc, char** argv);

#endif
