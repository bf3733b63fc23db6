// One session slot of the server: the registered sender, its protocol file, its
// registration codes and the sliding windows of its sub-second readings.
//
// The session engine keeps eight of these, slot 0 to 7, and changes them only
// while holding its lock. A slot is free exactly while m_connection is 0. Each
// registration and each end of a session gives the slot a new m_generation, so a
// piece of work queued for an earlier session of the slot is recognised as stale.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include <wx/datetime.h>
#include <wx/string.h>

#include "DataLogFile.h"
#include "SenderProtocol.h"

class ClientData {
public:
    static constexpr int kChannels = 8;
    // Values of each history at construction.
    static constexpr int kInitialHistory = 15;
    // The empty-slot marker of a registered channel's history.
    static constexpr float kEmptyValue = -200.0f;
    // The display value of an energy mean over nothing but silence.
    static constexpr float kSilenceDb = -97.0f;
    // The lowest display value of a maximum.
    static constexpr float kFloorDb = -144.0f;

    ClientData();
    virtual ~ClientData();  // closes the protocol file, if one is open
    ClientData(const ClientData&) = delete;
    ClientData& operator=(const ClientData&) = delete;

    bool IsFree() const { return m_connection == 0; }

    // Refills the histories for a registration with the codes already stored:
    // each of the 8 holds 3 x k values, -200 for the registered channels and 0 for
    // the others.
    void ResetHistories();

    // The values shown on the meter for one data message's values text, one per
    // registered channel, into out[0..n-1]; returns n.
    // Mode 4 with k > 1: each channel's k values (channel after channel) replace
    // the k oldest of its history; a type-4 channel shows the energy mean of its
    // whole history (10 log10 of the mean power, single precision; -97 when the
    // mean is 0), any other type the greatest of the previous message's k values,
    // but not less than -144.
    // Otherwise channel i shows its first value, part i x k of the text.
    // A part that is not a number counts as 0, a missing one too.
    int ComputeDisplayValues(std::string_view values, float* out);

    uint64_t m_connection = 0;   // the registering connection; 0 while the slot is free
    uint32_t m_generation = 0;   // counts registrations and ends of sessions of this slot
    wxString m_name;             // sender name; empty while free
    wxString m_filePath;         // current protocol file
    wxString m_sampleRate;       // as the sender sent it
    uint32_t m_recordCount = 0;  // records written to the current file
    std::unique_ptr<DataLogFile> m_file;  // open protocol file, null when none
    wxDateTime m_fileStart;      // local time the current file was started (invalid at first)
    SenderProtocol::CivilDate m_fileDay;  // the day whose readings the current file holds
    uint8_t m_mode = 0;
    uint8_t m_sender = 0;
    uint8_t m_integration = 0;
    uint8_t m_valuesPerChannel = 0;  // k
    uint8_t m_channelCount = 0;      // n, 1..8 once registered
    uint8_t m_channelTypes[kChannels] = {};
    std::deque<float> m_history[kChannels];
};
