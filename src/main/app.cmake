# The window application `tavlin` (in the build folder's root, beside the
# request runner) and its start-up code as a library for the tests.
add_library(tavlin_app STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app_state.cpp ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp ${CMAKE_CURRENT_LIST_DIR}/run_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
target_include_directories(tavlin_app PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tavlin_app PUBLIC tavlin_shell_lib tavlin_processor)

add_executable(tavlin ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(tavlin PRIVATE tavlin_app tavlin_assets)
set_target_properties(tavlin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
