/* vzsymdump's modes beside the plain dump of vzsymdump_main.cpp. */
#ifndef VZSYMDUMP_H
#define VZSYMDUMP_H

#include "ELF.h"

/* Prints the symbol tree of an open file; the exit status. */
int VZSYMDUMP_Tree(ELF_FILE* pFile);

#endif
