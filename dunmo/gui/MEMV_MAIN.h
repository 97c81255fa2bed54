/* MEMV_MAIN: Dunmo's program entry. */
#ifndef MEMV_MAIN_H
#define MEMV_MAIN_H

/* The program: pre-parses the command line (-1 when an option was refused,
 * before any window), runs the main window, returns 0. */
int MEMV_Main(int argc, char** argv);

#endif
