# Viewer window: a full-day protocol file from "Add file to plot 1" to drawn.
# Needs a display: xvfb-run -a build/bench/viewerwin_bench [runs]
add_executable(viewerwin_bench viewerwin_bench.cpp)
target_include_directories(viewerwin_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)  # LdfBytes.h
target_link_libraries(viewerwin_bench PRIVATE varnel_viewerwin varnel_app_viewer varnel_wx)
