target_link_libraries(${FUZZ_TARGET} PRIVATE tavlin_tvl)
