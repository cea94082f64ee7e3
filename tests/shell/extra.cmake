# Handler, permission, store and plugin tests run without a display; the
# window test below starts the real application in a virtual X server.
target_link_libraries(${TEST_TARGET} PRIVATE tavlin_app)
include(${CMAKE_CURRENT_LIST_DIR}/window/window.cmake)
