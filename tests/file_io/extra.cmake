# Workbooks we write are read back with our own xlsx reader too.
target_link_libraries(${TEST_TARGET} PRIVATE tavlin_workbook)
