// The texts of every code each function knows, and of unknown codes.
#include "CodeTexts.h"

#include <gtest/gtest.h>

// Codes 0 to 7 plus 200 and 255 cover each table and what lies past it. A code without a text
// gives "Unknown mode", "Unknown sender" or "NA", and sender 4 is such a gap between known
// senders.
TEST(CodeTexts, EveryKnownCodeAndUnknownOnes) {
    struct Case { int code; const char* mode; const char* sender; const char* type; };
    const Case cases[] = {
        {0, "Left", "Molvar", "PEAK"},
        {1, "Right", "Quenta", "RMS"},
        {2, "Max channel IRT sum", "Ostrel", "QPPM"},
        {3, "Max channel ITU sum", "Dravik", "LOUDNESS"},
        {4, "Channel sum; ITU sum", "Unknown sender", "LOUDNESS"},
        {5, "Unknown mode", "Pellam", "NA"},
        {6, "Unknown mode", "Sorvik", "NA"},
        {7, "Unknown mode", "Unknown sender", "NA"},
        {200, "Unknown mode", "Unknown sender", "NA"},
        {255, "Unknown mode", "Unknown sender", "NA"},
    };
    for (const Case& c : cases) {
        // Codes stay int in the cases so the failure message prints a number; a uint8_t would
        // stream as a character.
        const uint8_t code = static_cast<uint8_t>(c.code);
        EXPECT_EQ(c.mode, VrnCodeTexts::GetModeText(code)) << c.code;
        EXPECT_EQ(c.sender, VrnCodeTexts::GetSenderText(code)) << c.code;
        EXPECT_EQ(c.type, VrnCodeTexts::GetTypeText(code)) << c.code;
    }
}

// Expected seconds follow (n + 1) x 0.5 s, so 9 gives 5.0s and 255 gives 128.0s; only sender 3
// shortens step 0, to 0.4s. Mode 4 and the mode 255 row use the "~1.0s; ..." form, which is empty
// from integration 4 on.
TEST(CodeTexts, IntegrationDependsOnModeAndSender) {
    struct Case { int integration, sender, mode; const char* text; };
    const Case cases[] = {
        {0, 0, 4, "~1.0s; EBU 50%"},
        {1, 3, 4, "~1.0s; RMS 3.0s"},
        {2, 0, 4, "~1.0s; RMS 10.0s"},
        {3, 0, 255, "~1.0s; EBU 75%"},
        {4, 0, 4, ""},
        {7, 0, 4, ""},
        {255, 3, 9, ""},
        {0, 3, 1, "0.4s"},   // sender 3's fastest step
        {0, 3, 3, "0.4s"},
        {0, 2, 1, "0.5s"},
        {0, 4, 0, "0.5s"},
        {1, 3, 0, "1.0s"},
        {3, 0, 0, "2.0s"},
        {9, 0, 2, "5.0s"},
        {254, 1, 3, "127.5s"},
        {255, 0, 0, "128.0s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, VrnCodeTexts::GetIntegrationText(static_cast<uint8_t>(c.integration),
                                                           static_cast<uint8_t>(c.sender),
                                                           static_cast<uint8_t>(c.mode)))
            << c.integration << "/" << c.sender << "/" << c.mode;
}
