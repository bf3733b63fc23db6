#[[
varnel_logfile: the loudness protocol file (DataLogFile) and the texts of the
codes stored in its header (VrnCodeTexts). Needs no display: the server writes
the files, the viewer, its printout and the as-run import read them.
]]
add_library(varnel_logfile STATIC
  DataLogFile.cpp DataLogFile.h
  CodeTexts.cpp CodeTexts.h
)
target_include_directories(varnel_logfile PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(varnel_logfile PUBLIC varnel_config varnel_wx)
