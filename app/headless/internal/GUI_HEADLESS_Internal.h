/*
 * What the files of the headless GUI share: the installed GUI_HEADLESS (or
 * null), which the C functions of the kit's Qt-free headers (PROGRESS_*,
 * HEXEDIT_*) reach.
 */
#ifndef GUI_HEADLESS_INTERNAL_H
#define GUI_HEADLESS_INTERNAL_H

#include <atomic>

class GUI_HEADLESS;

extern std::atomic<GUI_HEADLESS*> GUI__pInstalled;

#endif
