# Viewer computations over a full day of one sender: scan, smoothing, statistics
# and an as-run import, against reading the file's bytes alone.
# Run by hand: viewer_bench [folder] [repeats]
add_executable(viewer_bench viewer_bench.cpp)
target_link_libraries(viewer_bench PRIVATE varnel_viewer_core varnel_wx)
