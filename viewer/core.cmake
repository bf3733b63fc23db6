#[[
varnel_viewer_core: everything the log viewer computes, without a window: the
scan of a protocol file into a plot's data (CurveListData), smoothing, the
average window and source key, the loudness statistics of a time range
(LevelCounter and the figures of the values panel) and the as-run import.
The viewer dialog shows what these compute.
]]
add_library(varnel_viewer_core STATIC
  CurveListData.cpp CurveListData.h
  LogScan.cpp LogScan.h
  LoudnessStats.cpp LoudnessStats.h
  AsRunImport.cpp AsRunImport.h
)
target_include_directories(varnel_viewer_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(varnel_viewer_core PUBLIC varnel_logfile varnel_config varnel_wx)
