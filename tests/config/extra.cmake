# The configuration tests read the small export of the test tree through a table
# of their own, and the application's embedded table without pinning its files.
tavlin_embed_assets(tavlin_test_export_assets ${CMAKE_SOURCE_DIR}/tests/data/fend-export
  tavlin::config::test_export_asset_table)
target_link_libraries(${TEST_TARGET} PRIVATE tavlin_test_export_assets tavlin_assets)
