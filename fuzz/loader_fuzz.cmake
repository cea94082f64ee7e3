# Shared by the text and xlsx fuzz targets: the loader and the test zip builder.
target_sources(${FUZZ_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/zip_builder.cpp)
target_link_libraries(${FUZZ_TARGET} PRIVATE tavlin_loader)
target_compile_definitions(${FUZZ_TARGET} PRIVATE TAVLIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
