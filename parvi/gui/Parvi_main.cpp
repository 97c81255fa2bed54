/* Parvi, the flash programmer with its window (the command-line edition is ParviCL). */
#include "APP_MAIN.h"

int main(int argc, char** argv) { return APP_Main(argc, argv, 1); }
