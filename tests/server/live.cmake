# Live level plot and client list: the display-free arithmetic headless, the
# controls under Xvfb, and worker threads feeding both while the UI thread paints
# (registered as threaded, so the ThreadSanitizer build runs it).
varnel_add_test(NAME live_math_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RtPlotterMathTest.cpp
                LIBRARIES varnel_live)
varnel_add_test(NAME live_gui_tests
                SOURCES ${CMAKE_CURRENT_LIST_DIR}/RtPlotterGuiTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ClientListGuiTest.cpp
                LIBRARIES varnel_live GUI)
varnel_add_test(NAME live_concurrency_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RtPlotterConcurrencyTest.cpp
                LIBRARIES varnel_live GUI THREADED)
