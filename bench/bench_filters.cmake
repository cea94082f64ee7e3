target_link_libraries(${BENCH_TARGET} PRIVATE tavlin_loader)
