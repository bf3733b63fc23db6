#[[
varnel_sessions: the sender protocol and the sessions of the log server. The
protocol framing and texts (SenderProtocol), the session slots (ClientData) and
the session logic with its worker (SessionEngine, UpdateThread) need no socket
and no window; SessionServer is the thin wx socket layer around them. Window
effects (meters, client list, message boxes) go through SessionEffects, which the
server window implements.
]]
add_library(varnel_sessions STATIC
  SenderProtocol.cpp SenderProtocol.h
  ClientData.cpp ClientData.h
  SessionEngine.cpp SessionEngine.h
  UpdateThread.cpp UpdateThread.h
  SessionServer.cpp SessionServer.h
)
target_include_directories(varnel_sessions PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(varnel_sessions PUBLIC varnel_logfile varnel_config varnel_wx)
