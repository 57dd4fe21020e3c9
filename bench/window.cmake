# The window benchmark: a long list pasted into the window, each command timed from click to
# result. Included from bench/CMakeLists.txt; needs the window and the toolkit's test driver.
if(TARGET zantel_window AND TARGET zantel::toolkit_testing)
  add_executable(window_bench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
  target_link_libraries(window_bench PRIVATE zantel_window zantel::runtime zantel::toolkit_testing
                      zantel_warnings)
  if(WIN32)
    target_link_libraries(window_bench PRIVATE psapi) # the working set, for the memory figures
  endif()
endif()
