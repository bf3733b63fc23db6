# Protocol file and code texts (library varnel_logfile).
varnel_add_test(NAME server_logfile_tests
  SOURCES DataLogFileTest.cpp CodeTextsTest.cpp
  LIBRARIES varnel_logfile)
# Its own process: the write failures come from a process-wide file size limit.
varnel_add_test(NAME server_logfile_writefail_tests
  SOURCES DataLogFileWriteFailTest.cpp
  LIBRARIES varnel_logfile)
