target_link_libraries(${BENCH_TARGET} PRIVATE tavlin_loader)
target_compile_definitions(${BENCH_TARGET} PRIVATE TAVLIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
