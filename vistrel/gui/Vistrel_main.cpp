/*
 * Vistrel: the live plotter.
 */
#include "VIZ_MAIN.h"

int main(int argc, char** argv) { return VIZ_Main(argc, argv); }
