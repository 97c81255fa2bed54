/* ParviLite: the small flash-download tool (no options). */
#include "LITE_MAIN.h"

int main(int argc, char** argv) {
  return LITE_Main(argc, argv);
}
