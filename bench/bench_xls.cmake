target_include_directories(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(${BENCH_TARGET} PRIVATE TAVLIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
