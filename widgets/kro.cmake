# varnel_widgets: the skinned controls (kroButton with its style and renderer,
# kroChoice, the colour helpers), the time picker and its time-of-day arithmetic.
add_library(varnel_widgets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/kroButton.cpp ${CMAKE_CURRENT_LIST_DIR}/kroButton.h
  ${CMAKE_CURRENT_LIST_DIR}/kroSkinRenderer.cpp ${CMAKE_CURRENT_LIST_DIR}/kroSkinRenderer.h
  ${CMAKE_CURRENT_LIST_DIR}/kroChoice.cpp ${CMAKE_CURRENT_LIST_DIR}/kroChoice.h
  ${CMAKE_CURRENT_LIST_DIR}/TimePicker.cpp ${CMAKE_CURRENT_LIST_DIR}/TimePicker.h
  ${CMAKE_CURRENT_LIST_DIR}/TimeOfDay.cpp ${CMAKE_CURRENT_LIST_DIR}/TimeOfDay.h)
target_include_directories(varnel_widgets PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(varnel_widgets PUBLIC varnel_res varnel_wx)
