/* Tovan: runs a test application on a target and exits with its result. */
#include "TOVAN.h"

int main(int argc, char** argv) { return TOVAN_Main(argc, argv); }
