# Tests of the skinned controls and the time picker.
# kro_skin_test: renderer, colours, repeat schedule and time arithmetic (no display).
# kro_controls_test: the controls themselves under Xvfb, with injected input.
varnel_add_test(NAME kro_skin_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KroSkinTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TimePickerArithmeticTest.cpp
  LIBRARIES varnel_widgets)
varnel_add_test(NAME kro_controls_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KroButtonTest.cpp ${CMAKE_CURRENT_LIST_DIR}/KroChoiceTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/TimePickerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/KroArtifactTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/KroGuiFixture.h
  LIBRARIES varnel_widgets)
