#pragma once
// The application's embedded front end (generated from the export folder that
// the configuration document's "frontendDist" names).
#include "config/asset_table.h"

namespace tavlin::config {

AssetTable embedded_asset_table();

}  // namespace tavlin::config
