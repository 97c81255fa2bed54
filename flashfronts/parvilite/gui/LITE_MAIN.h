/*
 * LITE_MAIN: the program entry of ParviLite: the application object, the
 * configuration window and the event loop. The process's worker ends
 * before it returns (the window that closes last stops it).
 */
#ifndef LITE_MAIN_H
#define LITE_MAIN_H

/* Runs the program; 0. */
int LITE_Main(int argc, char** argv);

#endif
