# bench_save runs bench/save_pandas.py for its comparison.
target_compile_definitions(${BENCH_TARGET} PRIVATE TAVLIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
