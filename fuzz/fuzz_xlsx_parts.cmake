include(${CMAKE_CURRENT_LIST_DIR}/loader_fuzz.cmake)
