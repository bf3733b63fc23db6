# Headless tests of the viewer's computations: the scan of protocol files built
# byte by byte in the tests, smoothing, statistics against reference gating, and
# the as-run import with expected output files under data/.
varnel_add_test(NAME viewer_core_test
  SOURCES LogScanTest.cpp LoudnessStatsTest.cpp AsRunImportTest.cpp LdfBytes.h PlotFixtures.h
  LIBRARIES varnel_viewer_core)
