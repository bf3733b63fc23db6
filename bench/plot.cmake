# Plot panel: paint time with 8 full-day X-Y curves, zoomed out and to one hour.
# Needs a display: xvfb-run -a build/bench/plot_bench [width height [paints]]
add_executable(plot_bench plot_bench.cpp)
target_link_libraries(plot_bench PRIVATE varnel_plot varnel_wx)
