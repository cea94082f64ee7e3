// Tavlin: the desktop application.
#include "config/embedded_assets.h"
#include "main/heap_tuning.h"
#include "main/startup.h"

int main(int argc, char** argv) {
  // Comes first so that heaps grown by later threads already use the larger step.
  tavlin::app::tune_heap_growth();
  return tavlin::app::tavlin_main(argc, argv, tavlin::config::embedded_asset_table());
}
