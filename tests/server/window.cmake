# Tests of the server edition's start-up, main window, settings dialog and About box.
varnel_add_test(NAME server_text_tests SOURCES ServerTextTest.cpp LIBRARIES varnel_servertext)

# The application object's settings.
varnel_add_test(NAME server_app_settings_tests GUI OWN_MAIN
  SOURCES AppSettingsTest.cpp ${VARNEL_APP_SOURCES}
  LIBRARIES varnel_servertext varnel_config varnel_res)
if(TARGET server_app_settings_tests)
  target_compile_definitions(server_app_settings_tests PRIVATE VARNEL_SERVER_EDITION=1)
endif()

# The settings dialog, once with each edition's rows. The application object is
# part of the binary (the dialog reads its +9 dB setting).
foreach(edition SERVER VIEWER)
  string(TOLOWER ${edition} ed)
  varnel_add_test(NAME server_settings_${ed}_tests GUI OWN_MAIN
    SOURCES SettingsDialogTest.cpp ${VARNEL_APP_SOURCES}
    LIBRARIES varnel_servertext varnel_config varnel_res)
  if(TARGET server_settings_${ed}_tests)
    target_compile_definitions(server_settings_${ed}_tests PRIVATE VARNEL_${edition}_EDITION=1)
    # The server binary also takes the pictures of the dialogs as the server
    # window fills and opens them.
    if(edition STREQUAL "SERVER" AND TARGET varnel_serverwin)
      target_link_libraries(server_settings_${ed}_tests PRIVATE varnel_serverwin)
    endif()
  endif()
endforeach()

# The server window in-process, senders on threads over loopback.
if(TARGET varnel_serverwin AND TARGET varnel_testsender)
  varnel_add_test(NAME server_window_tests GUI THREADED OWN_MAIN
    SOURCES VrnDialogTest.cpp ${VARNEL_APP_SOURCES}
    LIBRARIES varnel_serverwin varnel_testsender)
  if(TARGET server_window_tests)
    target_compile_definitions(server_window_tests PRIVATE VARNEL_SERVER_EDITION=1)
  endif()
endif()

# The real executable under Xvfb: streaming, closing, files and configuration
# read back, the command-line set. Needs the program (not built in sanitizer
# builds) and xdotool for typing Escape.
if(VARNEL_BUILD_APPS AND TARGET varnel_serverwin AND TARGET varnel_testsender)
  varnel_add_test(NAME server_app_executable_tests GUI
    SOURCES AppExecutableTest.cpp
    LIBRARIES varnel_testsender varnel_logfile varnel_config X11)
  if(TARGET server_app_executable_tests)
    target_compile_definitions(server_app_executable_tests PRIVATE
      VARNEL_EXECUTABLE="${CMAKE_BINARY_DIR}/app/Varnel")
    add_dependencies(server_app_executable_tests Varnel)
  endif()
endif()
