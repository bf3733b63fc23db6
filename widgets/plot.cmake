# varnel_plot: the zoomable plot panel (PlotFrame) with its curve area
# (PlotView), axis strips (AxisX, AxisY), zoomable canvas (scrlBase), curves and
# legend. PlotMath holds the panel's arithmetic, which needs no display.
add_library(varnel_plot STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PlotMath.cpp ${CMAKE_CURRENT_LIST_DIR}/PlotMath.h
  ${CMAKE_CURRENT_LIST_DIR}/PlotAxis.cpp ${CMAKE_CURRENT_LIST_DIR}/PlotAxis.h
  ${CMAKE_CURRENT_LIST_DIR}/Curve.cpp ${CMAKE_CURRENT_LIST_DIR}/Curve.h
  ${CMAKE_CURRENT_LIST_DIR}/scrlBase.cpp ${CMAKE_CURRENT_LIST_DIR}/scrlBase.h
  ${CMAKE_CURRENT_LIST_DIR}/Axis.cpp ${CMAKE_CURRENT_LIST_DIR}/Axis.h
  ${CMAKE_CURRENT_LIST_DIR}/PlotView.cpp ${CMAKE_CURRENT_LIST_DIR}/PlotView.h
  ${CMAKE_CURRENT_LIST_DIR}/PlotFrame.cpp ${CMAKE_CURRENT_LIST_DIR}/PlotFrame.h
  ${CMAKE_CURRENT_LIST_DIR}/PlotFrameZoom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Legend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlotIds.h)
target_include_directories(varnel_plot PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(varnel_plot PUBLIC varnel_widgets varnel_res varnel_wx)
