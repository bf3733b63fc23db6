# live_bench: CPU of the real server window (meters shown, meters hidden, idle)
# and the senders' acknowledgement latency, 8 scripted senders over loopback
# (run by hand under Xvfb; see the source).
if(TARGET varnel_testsender)
  add_executable(live_bench live_bench.cpp)
  target_link_libraries(live_bench PRIVATE varnel_serverwin varnel_app_server varnel_benchsenders varnel_wx)
endif()
