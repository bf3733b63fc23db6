# Protocol file: write and read back a million records, against plain buffered
# file I/O of the same bytes. Run by hand: logfile_bench [folder] [records]
add_executable(logfile_bench logfile_bench.cpp)
target_link_libraries(logfile_bench PRIVATE varnel_logfile varnel_wx)
