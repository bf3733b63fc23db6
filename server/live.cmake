#[[
varnel_live: the server window's live level plot (RtPlotter) and its list of
connected senders (ClientListCtrl). Their display-free arithmetic (curve records,
scale mapping and labels, level under the pointer, trimming) is in LiveMath, so it
is tested without a display; TabForward is the Tab handling both share. Worker
threads feed both controls; see the headers.
]]
add_library(varnel_live STATIC
  ${CMAKE_CURRENT_LIST_DIR}/LiveMath.cpp ${CMAKE_CURRENT_LIST_DIR}/LiveMath.h
  ${CMAKE_CURRENT_LIST_DIR}/RtPlotter.cpp ${CMAKE_CURRENT_LIST_DIR}/RtPlotter.h
  ${CMAKE_CURRENT_LIST_DIR}/ClientListCtrl.cpp ${CMAKE_CURRENT_LIST_DIR}/ClientListCtrl.h
  ${CMAKE_CURRENT_LIST_DIR}/TabForward.cpp ${CMAKE_CURRENT_LIST_DIR}/TabForward.h
)
target_include_directories(varnel_live PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(varnel_live PUBLIC varnel_res varnel_config varnel_wx)
