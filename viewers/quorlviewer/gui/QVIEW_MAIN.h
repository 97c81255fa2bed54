/*
 * QVIEW_MAIN: the program's course (bin/ZelvoQuorlViewer).
 */
#ifndef QVIEW_MAIN_H
#define QVIEW_MAIN_H

/* Settings and command line, the application and the window, the event
 * loop; SIGTERM and SIGINT close the window as "&Exit" does. 0. */
int QVIEW_Main(int argc, char** argv);

#endif
