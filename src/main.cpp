// The process entry of Kestro Theme.
#include "lib.h"

int main(int argc, char** argv) {
  return lib::run(argc, argv);
}
