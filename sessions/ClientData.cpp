/*
 * Keeps a slot's per-channel reading histories and turns one data message's values text into the
 * numbers its meter shows. The constructor gives each history 15 zeros. ResetHistories resizes the
 * histories to 3 x k from the stored registration codes. ComputeDisplayValues then either slides k
 * values per channel into the histories (mode 4, k > 1) or picks one value per channel.
 */
#include "ClientData.h"

#include <cmath>

ClientData::ClientData() {
    for (auto& h : m_history) h.assign(kInitialHistory, 0.0f);
}

ClientData::~ClientData() {
    m_file.reset();
    for (int i = kChannels - 1; i >= 0; --i) m_history[i].clear();
}

void ClientData::ResetHistories() {
    const size_t len = 3u * m_valuesPerChannel;
    // Channels at or past m_channelCount get 0 instead of -200: with k = 5 and n = 2, histories 0
    // and 1 hold fifteen -200s and the other six hold fifteen zeros.
    for (int i = 0; i < kChannels; ++i) m_history[i].assign(len, i < m_channelCount ? kEmptyValue : 0.0f);
}

int ClientData::ComputeDisplayValues(std::string_view values, float* out) {
    const int n = m_channelCount > kChannels ? kChannels : m_channelCount;
    const int k = m_valuesPerChannel;

    // The values text split at ";": part j is value j of the message.
    size_t pos = 0;
    // Each call gives the next part, empty ones included; after the last part pos moves past the
    // end so that later calls return false. For example, "1;;3" gives "1", "", "3", then false.
    auto nextPart = [&](std::string_view& part) -> bool {
        if (pos > values.size()) return false;
        const size_t semi = values.find(';', pos);
        part = values.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
        pos = semi == std::string_view::npos ? values.size() + 1 : semi + 1;
        return true;
    };

    if (m_mode == 4 && k > 1) {
        for (int ch = 0; ch < n; ++ch) {
            std::deque<float>& h = m_history[ch];
            // Popping k before pushing k keeps the history at 3 x k, so the newest values sit at
            // 2k..3k-1.
            for (int j = 0; j < k && !h.empty(); ++j) h.pop_front();
            for (int j = 0; j < k; ++j) {
                std::string_view part;
                h.push_back(nextPart(part) ? SenderProtocol::ParseValue(part) : 0.0f);
            }
            if (m_channelTypes[ch] == 4) {
                float sum = 0.0f;
                // With history values -10 and -20, the powers 0.1 and 0.01 average 0.055, shown as
                // about -12.6; a -200 marker adds almost no power.
                for (float v : h) sum += std::pow(10.0f, v / 10.0f);
                const float mean = h.empty() ? 0.0f : sum / static_cast<float>(h.size());
                out[ch] = mean > 0.0f ? 10.0f * std::log10(mean) : kSilenceDb;
            } else {
                // The previous message's values: positions k .. 2k-1, oldest first.
                float best = kFloorDb;
                for (int j = k; j < 2 * k && j < static_cast<int>(h.size()); ++j)
                    if (h[static_cast<size_t>(j)] > best) best = h[static_cast<size_t>(j)];
                out[ch] = best;
            }
        }
        return n;
    }

    // One value per channel: its first one.
    const int step = k > 0 ? k : 1;
    int ch = 0;
    std::string_view part;
    // With k = 3, channel 0 takes part 0, channel 1 part 3 and channel 2 part 6, and the parts in
    // between are read and skipped. Once the text runs out, the remaining channels get 0, which
    // also ends the loop.
    for (int j = 0; ch < n; ++j) {
        const bool have = nextPart(part);
        if (j == ch * step) {
            out[ch] = have ? SenderProtocol::ParseValue(part) : 0.0f;
            ++ch;
        }
        if (!have) {
            for (; ch < n; ++ch) out[ch] = 0.0f;
        }
    }
    return n;
}
