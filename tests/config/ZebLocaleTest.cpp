// Numbers in the configuration use "." whatever the user's locale: a German
// user's "%f" would give "-23,500000", and "1.5" would read as 1.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "TestSupport.h"
#include "ZebConfig.h"
#include "ZebTestUtil.h"

namespace {

TEST(ZebLocale, NumbersKeepThePointUnderACommaLocale) {
    testsupport::TempDir dir;
    const std::string locales = dir.file("locales");
    // localedef builds the German locale into the temporary folder, and LOCPATH makes setlocale
    // look there. "2>&1" merges its error output.
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' 2>&1";
    const int rc = std::system(("mkdir -p '" + locales + "' && " + cmd).c_str());
    testsupport::ScopedEnv locpath("LOCPATH", locales.c_str());
    // The locale name is copied because the text setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Generating the locale is part of the test: if it fails, the test fails.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << cmd << " returned " << rc;

    char probe[32];
    // This probe is checked later as "1,5", showing that the comma locale really was in effect
    // while the store wrote and read.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const std::string probeText = probe;

    testsupport::TempDir files;
    ZebConfig cfg("");
    cfg.m_compressed = true;
    cfg.WriteDouble("L", "Double", -23.5);
    cfg.WriteFloat("L", "Float", 0.1f);
    cfg.WriteString("L", "Text", "1.5");
    const wxString doubleText = zebtest::Attr(cfg, "L/Double", "val");
    const wxString floatText = zebtest::Attr(cfg, "L/Float", "val");
    double fromText = 0;
    // "1.5" must read as 1.5, not as 1, even though the comma is the locale's decimal mark.
    cfg.ReadDouble("L", "Text", fromText);
    const bool saved = cfg.Save(files.file("l.zebc"));
    ZebConfig back("");
    back.m_compressed = true;
    const bool loaded = back.Load(files.file("l.zebc"));
    double d = 0;
    float f = 0;
    back.ReadDouble("L", "Double", d);
    back.ReadFloat("L", "Float", f);

    // The previous locale is restored before the checks, so the checks and later tests run under
    // it.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(probeText, "1,5") << "the comma locale is not in effect";
    EXPECT_EQ(doubleText, "-23.500000");
    EXPECT_EQ(floatText, "0.100000");
    EXPECT_EQ(fromText, 1.5);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(d, -23.5);
    EXPECT_EQ(f, 0.1f);
}

}  // namespace
