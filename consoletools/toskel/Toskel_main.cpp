/* Toskel: runs one operation of a provisioning script through the probe. */
#include "TOSKEL.h"

int main(int argc, char** argv) { return TOSKEL_Run(argc, argv); }
