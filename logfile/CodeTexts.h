// Texts for the small codes a sender registers with and every protocol file
// header keeps: log mode, sender application, channel type and integration step.
// Shared by the server window (whose class derives from VrnCodeTexts, so the texts
// are also reachable as VrnDialog::GetModeText and so on), the log viewer and its
// printout. They need no window and never fail: an unknown code has its own text.
#pragma once

#include <cstdint>
#include <wx/string.h>

class VrnCodeTexts {
public:
    // 0 "Left", 1 "Right", 2 "Max channel IRT sum", 3 "Max channel ITU sum",
    // 4 "Channel sum; ITU sum", any other "Unknown mode".
    static wxString GetModeText(uint8_t mode);

    // Name of the sending application; 4 and codes above 6 give "Unknown sender".
    static wxString GetSenderText(uint8_t sender);

    // 0 "PEAK", 1 "RMS", 2 "QPPM", 3 and 4 "LOUDNESS", any other "NA". The same
    // texts name the curves of the meters and of the viewer's plots.
    static wxString GetTypeText(uint8_t type);

    // The time step of the readings. Modes 4 and up name the loudness integration
    // (codes 0-3; any other code gives an empty text). Modes 0-3 give the step in
    // half seconds as "%1.1fs" of (code + 1) x 0.5, except that code 0 from sender
    // 3 means 0.4s.
    static wxString GetIntegrationText(uint8_t integration, uint8_t sender, uint8_t mode);
};
