# sessions_bench: loopback throughput and acknowledgement latency of the session
# server against a bare socket loop (run by hand under Xvfb; see the source).
if(TARGET varnel_testsender)
  add_executable(sessions_bench sessions_bench.cpp)
  target_link_libraries(sessions_bench PRIVATE varnel_sessions varnel_benchsenders varnel_wx)
endif()
