#[[
Server edition window code that is the same in every build of it:
  varnel_servertext  display-free texts: command line, settings conversions,
                     event-log lines, version texts (tested headless)
  varnel_serverwin   the server main window VrnDialog and the About box
The application object and the settings dialog differ by edition and are compiled
into each executable (app/) with its edition definition.
]]
add_library(varnel_servertext STATIC ServerText.cpp ServerText.h Version.h)
target_include_directories(varnel_servertext PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(varnel_servertext PUBLIC varnel_wx)

# The window needs the sessions, the meters and the skinned buttons; it is left
# out of a tree where one of them is missing.
if(TARGET varnel_sessions AND TARGET varnel_live AND TARGET varnel_widgets AND TARGET varnel_logfile)
  add_library(varnel_serverwin STATIC
    VrnDialog.cpp VrnDialog.h
    AboutDlg.cpp AboutDlg.h
    VarnelApp.h Settings.h)
  target_include_directories(varnel_serverwin PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  # VrnDialog reaches the application object and opens the settings dialog; both
  # are compiled into each executable (see app/), which this library is linked into.
  target_link_libraries(varnel_serverwin PUBLIC varnel_servertext varnel_sessions varnel_live varnel_widgets
                        varnel_logfile varnel_config varnel_res varnel_wx)
  target_compile_definitions(varnel_serverwin PRIVATE VARNEL_SERVER_EDITION=1)
endif()

# Sources that differ by edition, compiled into each executable and test binary
# with its edition definition.
set(VARNEL_APP_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/VarnelApp.cpp ${CMAKE_CURRENT_SOURCE_DIR}/Settings.cpp
    CACHE INTERNAL "Units compiled into each edition")
