# Sender protocol and sessions: framing and texts (headless), the session engine
# with its worker (headless, threaded), and the socket layer over loopback with
# the scripted test sender (display, threaded).
varnel_add_test(NAME sessions_protocol_tests SOURCES SenderProtocolTest.cpp LIBRARIES varnel_sessions)
varnel_add_test(NAME sessions_engine_tests SOURCES SessionEngineTest.cpp LIBRARIES varnel_sessions THREADED)
if(TARGET varnel_testsender)
  varnel_add_test(NAME sessions_loopback_tests SOURCES SessionServerTest.cpp
                  LIBRARIES varnel_sessions varnel_testsender GUI THREADED)
endif()
