# The runner tests start the request runner binary.
add_dependencies(${TEST_TARGET} tavlin-requests)
