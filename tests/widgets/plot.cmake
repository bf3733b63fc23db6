# Tests of the plot panel.
# plot_math_test: mappings, layout, selection, zoom and label arithmetic (no display).
# plot_panel_test: the panel under Xvfb with injected input; writes plot_panel.png.
varnel_add_test(NAME plot_math_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlotMathTest.cpp
  LIBRARIES varnel_plot)
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/PlotPanelTest.cpp)
  varnel_add_test(NAME plot_panel_test GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlotPanelTest.cpp
    LIBRARIES varnel_plot)
endif()
