/*
 * VIZ_Main: the program entry of Vistrel (Vistrel_main.cpp only calls it).
 */
#ifndef VIZ_MAIN_H
#define VIZ_MAIN_H

/* Unbuffered standard output, the application with the kit's start-up
 * settings and numbers kept in the "C" locale, the main window, the event
 * loop; 0. */
int VIZ_Main(int argc, char** argv);

#endif
