// The process entry of Kestro Theme.
#include "app/run.h"

int main(int argc, char** argv) {
  return app::run(argc, argv);
}
