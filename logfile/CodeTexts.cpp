#include "CodeTexts.h"

wxString VrnCodeTexts::GetModeText(uint8_t mode) {
    switch (mode) {
    case 0: return "Left";
    case 1: return "Right";
    case 2: return "Max channel IRT sum";
    case 3: return "Max channel ITU sum";
    case 4: return "Channel sum; ITU sum";
    default: return "Unknown mode";
    }
}

wxString VrnCodeTexts::GetSenderText(uint8_t sender) {
    switch (sender) {
    case 0: return "Molvar";
    case 1: return "Quenta";
    case 2: return "Ostrel";
    case 3: return "Dravik";
    case 5: return "Pellam";
    case 6: return "Sorvik";
    default: return "Unknown sender";  // 4 was never given to an application
    }
}

wxString VrnCodeTexts::GetTypeText(uint8_t type) {
    switch (type) {
    case 0: return "PEAK";
    case 1: return "RMS";
    case 2: return "QPPM";
    case 3:
    case 4: return "LOUDNESS";  // 4 carries several sub-second values per reading
    default: return "NA";
    }
}

wxString VrnCodeTexts::GetIntegrationText(uint8_t integration, uint8_t sender, uint8_t mode) {
    if (mode >= 4) {
        switch (integration) {
        case 0: return "~1.0s; EBU 50%";
        case 1: return "~1.0s; RMS 3.0s";
        case 2: return "~1.0s; RMS 10.0s";
        case 3: return "~1.0s; EBU 75%";
        default: return wxString();
        }
    }
    // One sender application reports its fastest step as code 0 but measures every 0.4 s.
    if (integration == 0 && sender == 3) return "0.4s";
    // (code + 1) x 0.5 s has at most one decimal, so the C-locale text is exact.
    return wxString::FromCDouble((integration + 1) * 0.5, 1) + "s";
}
