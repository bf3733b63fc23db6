/*
 * Keeps registered senders in a fixed set of slots, answers their protocol messages and writes
 * their readings to one log file per session and day. Input decodes each connection's bytes under
 * one recursive lock; HandleRegister fills a slot and opens its file, and HandleData turns a data
 * message into a Job stamped with the slot's generation and the reading's day. A Job is written by
 * the worker thread, inline, or by RunQueued, and ProcessJob drops it when the slot's generation
 * has moved on. Anything meant for the user-interface thread (log lines, ended notices, error
 * texts) is queued as UiWork and run by RunPendingUiLocked; error boxes are shown only after the
 * lock is released.
 */
#include "SessionEngine.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include <wx/filename.h>
#include <wx/intl.h>

#include "UpdateThread.h"

using namespace SenderProtocol;

namespace {

// A file name that exists already gets "-2", "-3", ... on its time field; past
// this many the registration (or day change) fails.
constexpr int kMaxNameSuffix = 1000;

// The default clock: local wall time from the realtime clock, split into a civil date and a
// millisecond of the day.
class SystemClock : public SessionClock {
public:
    LocalNow Now() const override {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        struct tm tm;
        localtime_r(&ts.tv_sec, &tm);
        LocalNow now;
        now.date.year = tm.tm_year + 1900;
        now.date.month = tm.tm_mon + 1;
        now.date.day = tm.tm_mday;
        // A leap second (tm_sec 60) counts as the last millisecond of its minute.
        const int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;
        // For example 13:05:07.250 gives ((13*60+5)*60+7)*1000+250 = 47107250.
        now.msOfDay = static_cast<uint32_t>(((tm.tm_hour * 60 + tm.tm_min) * 60 + sec) * 1000 +
                                            static_cast<int>(ts.tv_nsec / 1000000));
        // Keeps the rule msOfDay < kMsPerDay that DayOfReading and the file names rely on.
        if (now.msOfDay >= kMsPerDay) now.msOfDay = kMsPerDay - 1;
        return now;
    }
};

// Built on first use; the engine points at it whenever no clock is passed to the constructor.
const SystemClock& TheSystemClock() {
    static const SystemClock clock;
    return clock;
}

// Appends the last two decimal digits, zero-padded: 7 gives "07", 123 gives "23".
void AppendTwo(wxString& s, unsigned v) {
    s += wxChar('0' + (v / 10) % 10);
    s += wxChar('0' + v % 10);
}

wxString DateText(const CivilDate& d) { return wxString::Format("%04d-%02d-%02d", d.year, d.month, d.day); }

// DataTextError::None, or any value without a case, gives the empty text.
wxString ReasonText(DataTextError e) {
    switch (e) {
    case DataTextError::NoSeparator: return "no \"|\"";
    case DataTextError::BadValues: return "values not printable";
    case DataTextError::BadTime: return "time out of range";
    default: return "";
    }
}

}  // namespace

// Monotonic milliseconds, so the timing of repeated log lines is not disturbed when the wall clock
// is set.
int64_t SessionClock::SteadyMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// With startWorker false there is no worker and m_processInline stays false, so readings wait in
// m_queue until RunQueued or a full queue writes them.
SessionEngine::SessionEngine(SessionEffects& effects, SessionTransport& transport, const SessionClock* clock,
                             bool startWorker)
    : m_effects(effects), m_transport(transport), m_clock(clock ? clock : &TheSystemClock()) {
    if (startWorker) {
        auto* worker = new UpdateThread(*this);
        if (worker->Run()) {
            m_worker = worker;
        } else {
            delete worker;
            m_processInline = true;  // readings are then written as they arrive
        }
    }
}

// Writes every slot's queued readings on this thread and closes the files directly, without
// SessionEnded notices; m_stopping is set under the lock and the worker is woken only after it is
// released, so the worker sees an empty queue and leaves its loop.
SessionEngine::~SessionEngine() {
    {
        std::lock_guard<std::recursive_mutex> lk(m_lock);
        for (int slot = 0; slot < kSlots; ++slot) {
            if (m_slots[slot].IsFree()) continue;
            DrainSlot(slot, true);
            ClientData& c = m_slots[slot];
            if (c.m_file) c.m_file->Close();
            c.m_file.reset();
            c.m_connection = 0;
            ++c.m_generation;
        }
        m_queue.clear();
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker) {
        m_worker->Wait();
        delete m_worker;
    }
}

LocalNow SessionEngine::Now() const { return m_clock->Now(); }

void SessionEngine::SetLogFolder(const wxString& folder) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    m_logFolder = folder;
}

wxString SessionEngine::GetLogFolder() const {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    return m_logFolder;
}

void SessionEngine::SetListening(bool listening) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    m_listening = listening;
}

bool SessionEngine::IsListening() const {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    return m_listening;
}

bool SessionEngine::HasWorker() const { return m_worker != nullptr; }

// operator[] creates the connection's entry with an empty Decoder; ids are handed out in
// increasing order and never reused here.
ConnectionId SessionEngine::AddConnection() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    const ConnectionId id = m_nextConnection++;
    m_connections[id];
    return id;
}

// Bytes for an id with no entry (never added, or already forgotten) are dropped. Replies are
// gathered in one string and sent after the lock is released, and error boxes are shown last, also
// outside the lock.
void SessionEngine::Input(ConnectionId id, const uint8_t* bytes, size_t count) {
    std::vector<wxString> errors;
    std::string replies;
    {
        std::lock_guard<std::recursive_mutex> lk(m_lock);
        RunPendingUiLocked(errors);
        FlushRepeatedLogs();
        auto it = m_connections.find(id);
        if (it != m_connections.end()) {
            Decoder& decoder = it->second.decoder;
            decoder.Append(bytes, count);
            Message msg;
            bool inUnknownRun = false;
            while (decoder.Next(msg)) {
                if (msg.kind == Message::Unknown) {
                    // One occurrence per run of unknown bytes: a stream of garbage
                    // must not push every real event out of the log.
                    if (!inUnknownRun)
                        LogRepeating(id, "unknown", _("Unknown command received!"), _("Unknown command received!"));
                    inUnknownRun = true;
                    continue;
                }
                inUnknownRun = false;
                HandleMessage(id, msg, replies);
            }
        }
        RunPendingUiLocked(errors);
    }
    // The readings answered here are queued already; the worker may take the lock
    // while the replies go out.
    if (!replies.empty()) m_transport.Send(id, reinterpret_cast<const uint8_t*>(replies.data()), replies.size());
    ShowErrors(errors);
}

// Unknown messages are filtered out by Input before this point, so any other kind is ignored here.
void SessionEngine::HandleMessage(ConnectionId id, Message& msg, std::string& replies) {
    if (msg.kind == Message::Register)
        HandleRegister(id, msg, replies);
    else if (msg.kind == Message::Data)
        HandleData(id, msg, replies);
}

// Logs the reason under the name the sender gave and appends the single refusal byte to the
// replies.
void SessionEngine::Refuse(const wxString& name, const wxString& reason, std::string& replies) {
    m_effects.AddLog("Registration of " + name + " refused: " + reason);
    replies += static_cast<char>(kReplyRefused);
}

// The comparison ignores case, so two senders whose names differ only in case cannot both be
// registered.
bool SessionEngine::IsNameFree(const wxString& name) const {
    // Free slots hold the empty name, so an empty name is "in use" while any slot is free.
    for (const ClientData& c : m_slots)
        if (c.m_name.CmpNoCase(name) == 0) return false;
    return true;
}

int SessionEngine::FindFreeSlot() const {
    for (int slot = 0; slot < kSlots; ++slot)
        if (m_slots[slot].IsFree()) return slot;
    return -1;
}

// Checks run in a fixed order: server listening, 1 to 8 channels, at least one value per channel,
// record width; only these four log a reason. By the width rule in the protocol header, 8 channels
// of a 5-character type with k = 7 give 56 values, 56*5 + 55 = 335 characters, which is refused.
void SessionEngine::HandleRegister(ConnectionId id, const Message& msg, std::string& replies) {
    const RegisterText reg = ParseRegisterText(msg.text, msg.channelCount);
    if (!m_listening) return Refuse(reg.name, "the server is not running.", replies);
    if (msg.channelCount < 1 || msg.channelCount > kMaxChannels)
        return Refuse(reg.name, wxString::Format("%d channels (1 to 8 are possible).", msg.channelCount), replies);
    if (msg.valuesPerChannel == 0) return Refuse(reg.name, "no values per channel.", replies);
    const int width = RecordWidth(msg.channelCount, reg.channelTypes, msg.valuesPerChannel);
    if (width > kMaxRecordWidth)
        return Refuse(reg.name,
                      wxString::Format("records would be %d characters wide (at most %d).", width, kMaxRecordWidth),
                      replies);

    // A taken name gets kReplyNameInUse with no log line; a full slot table gets a bare
    // kReplyRefused.
    if (!IsNameFree(reg.name)) {
        replies += static_cast<char>(kReplyNameInUse);
        return;
    }
    const int slot = FindFreeSlot();
    if (slot < 0) {
        replies += static_cast<char>(kReplyRefused);
        return;
    }

    ClientData& c = m_slots[slot];
    c.m_connection = id;
    // A new generation makes ProcessJob drop any job still queued for an earlier session of this
    // slot.
    ++c.m_generation;
    c.m_name = reg.name;
    c.m_sampleRate = reg.sampleRate;
    c.m_mode = msg.mode;
    c.m_integration = msg.integration;
    c.m_sender = msg.sender;
    c.m_valuesPerChannel = msg.valuesPerChannel;
    c.m_channelCount = msg.channelCount;
    // Types past the channel count are zeroed, so nothing left over from an earlier session
    // survives in the slot.
    for (int i = 0; i < ClientData::kChannels; ++i) c.m_channelTypes[i] = i < msg.channelCount ? reg.channelTypes[i] : 0;
    c.ResetHistories();

    const LocalNow now = Now();
    // On failure the slot is freed again and its generation bumped; the path is copied first
    // because it is cleared before the refusal text is built, and the error box goes through
    // UiWork so it is not shown under the lock.
    if (!OpenLogFile(slot, now.date, now.msOfDay)) {
        const wxString path = c.m_filePath;
        c.m_connection = 0;
        ++c.m_generation;
        c.m_name.clear();
        c.m_filePath.clear();
        Refuse(reg.name, "could not create output file " + path, replies);
        UiWork work;
        work.error = "Could not create output file!";
        QueueUi(std::move(work));
        return;
    }

    EmitStarted(slot);
    m_effects.AddLog(reg.name + " has connected.");
    // Sender code 3 receives kReplyExtra and kReplyExtraValue ahead of kReplyRegistered and the
    // slot byte.
    if (msg.sender == 3) {
        replies += static_cast<char>(kReplyExtra);
        replies += static_cast<char>(kReplyExtraValue);
    }
    replies += static_cast<char>(kReplyRegistered);
    replies += static_cast<char>(slot);
}

void SessionEngine::HandleData(ConnectionId id, const Message& msg, std::string& replies) {
    const int slot = msg.slot;
    // The id == 0 test keeps a free slot, whose connection is 0, from matching. The slot is
    // printed as a signed byte, so slot byte 200 is logged as "Invalid ID:-56", and each slot
    // number is counted as its own kind of repeat.
    if (slot >= kSlots || m_slots[slot].m_connection != id || id == 0) {
        const wxString line = wxString::Format("Invalid ID:%d", static_cast<int>(static_cast<int8_t>(msg.slot)));
        LogRepeating(id, "id:" + std::to_string(slot), line, line);
        return;
    }
    // The acceptance byte is added before the text is parsed, so a message that is then dropped as
    // invalid is still answered with kReplyAccepted.
    if (m_transport.IsConnected(id)) replies += static_cast<char>(kReplyAccepted);

    ClientData& c = m_slots[slot];
    DataText data;
    const DataTextError err = ParseDataText(msg.text, data);
    if (err != DataTextError::None) {
        const wxString head = "Invalid data from " + c.m_name + " dropped (" + ReasonText(err) + ")";
        LogRepeating(id, "data:" + std::to_string(static_cast<int>(err)) + ":" + c.m_name.utf8_string(), head,
                     head + ": " + PrintableSample(msg.text));
        return;
    }

    // The day is fixed now, at receipt, however late the worker gets to it.
    const LocalNow now = Now();
    // Example of the day: the server is at 00:00:05 and the reading says 23:59:58, more than 12
    // hours ahead, so the job belongs to the day before the server's date.
    Job job;
    job.slot = slot;
    job.generation = c.m_generation;
    job.day = DayOfReading(now.date, now.msOfDay, data.time.MillisecondOfDay());
    job.time = data.time;
    job.values = std::move(data.values);

    // When the queue is full the oldest job is written here on the calling thread; if that write
    // ends this slot's session the generation changes and the new reading is dropped.
    if (m_queue.size() >= kMaxQueued) {
        // The worker is far behind (a stalled disk): write the oldest reading here
        // rather than let the queue grow without end.
        Job oldest = std::move(m_queue.front());
        m_queue.pop_front();
        ProcessJob(oldest, true);
        if (m_slots[slot].m_generation != job.generation) return;  // that write ended this session
    }
    if (m_processInline) {
        ProcessJob(job, true);
        return;
    }
    m_queue.push_back(std::move(job));
    // Only a waiting worker needs the signal; a busy one checks the queue again in its wait
    // predicate before it sleeps.
    if (m_worker && m_workerWaiting) m_wake.notify_one();
}

// Any open file of the slot is closed first. The name is safe name, "_", date, "_", hh-mm-ss of
// the start: a start of 47107250 ms is second 47107, giving 13-05-07. A taken name is retried as
// "-2", "-3" and so on, up to kMaxNameSuffix.
bool SessionEngine::OpenLogFile(int slot, const CivilDate& day, uint32_t startMsOfDay) {
    ClientData& c = m_slots[slot];
    if (c.m_file) c.m_file->Close();
    c.m_file.reset();

    const unsigned startSec = (startMsOfDay % kMsPerDay) / 1000;
    const unsigned hh = startSec / 3600, mm = (startSec / 60) % 60, ss = startSec % 60;
    wxString base = SafeFileNamePart(c.m_name) + "_" + DateText(day) + "_";
    AppendTwo(base, hh);
    base += '-';
    AppendTwo(base, mm);
    base += '-';
    AppendTwo(base, ss);

    wxDateTime start(static_cast<wxDateTime::wxDateTime_t>(day.day), static_cast<wxDateTime::Month>(day.month - 1),
                     day.year, static_cast<wxDateTime::wxDateTime_t>(hh), static_cast<wxDateTime::wxDateTime_t>(mm),
                     static_cast<wxDateTime::wxDateTime_t>(ss));

    wxString path;
    for (int suffix = 1; suffix <= kMaxNameSuffix; ++suffix) {
        wxString fileName = base;
        if (suffix > 1) fileName << '-' << suffix;
        fileName += ".ldf";
        path = m_logFolder.empty() ? fileName : wxFileName(m_logFolder, fileName).GetFullPath();
        // Set on every attempt, so after a failure m_filePath holds the last path tried, which the
        // refusal text shows.
        c.m_filePath = path;
        // With wxFILE_EXISTS_NO_FOLLOW a symbolic link, even a dangling one, counts as taken.
        if (wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW)) continue;

        auto file = std::make_unique<DataLogFile>();
        errno = 0;
        if (!file->Open(path, 2)) {
            if (errno == EEXIST) continue;  // taken between the check and the create
            return false;
        }
        file->m_name = c.m_name;
        // The sample rate text is turned back into ISO 8859-1 bytes and only its leading decimal
        // number goes into the header.
        file->m_sampleRate = LeadingDecimal(std::string(c.m_sampleRate.mb_str(wxConvISO8859_1)));
        file->m_sender = c.m_sender;
        file->m_mode = c.m_mode;
        file->m_integration = c.m_integration;
        file->m_valuesPerChannel = c.m_valuesPerChannel;
        file->m_channelCount = c.m_channelCount;
        for (int i = 0; i < 8; ++i) file->m_channelTypes[i] = c.m_channelTypes[i];
        // An invalid start time (a date that cannot exist) leaves the file's own m_time as it is.
        if (start.IsValid()) file->m_time = start;
        if (file->WriteHeader() != LOG_OK) {
            file->Close();
            file.reset();
            // A file whose header could not be written is deleted, so no file without a header is
            // left behind.
            wxRemoveFile(path);
            return false;
        }
        c.m_file = std::move(file);
        c.m_fileStart = start;
        c.m_fileDay = day;
        c.m_recordCount = 0;
        return true;
    }
    return false;
}

// Skips jobs for a free slot, for an older generation or for a slot without a file. On a new day a
// new file is opened, starting at the server's current time when the reading's day is today and at
// the reading's own time otherwise.
void SessionEngine::ProcessJob(Job& job, bool onUiThread) {
    ClientData& c = m_slots[job.slot];
    if (c.IsFree() || c.m_generation != job.generation || !c.m_file) return;

    m_effects.Activity(job.slot, c.m_name);
    if (job.day != c.m_fileDay) {
        const LocalNow now = Now();
        const uint32_t start = job.day == now.date ? now.msOfDay : job.time.MillisecondOfDay();
        if (!OpenLogFile(job.slot, job.day, start)) {
            EndSessionAfterFailure(job.slot, "Could not create output file!", onUiThread);
            return;
        }
    }
    // A true result from WriteRecordBytes is taken as a failed write and ends the session.
    if (c.m_file->WriteRecordBytes(job.time, job.values, true)) {
        EndSessionAfterFailure(job.slot, "Could not write to output file!", onUiThread);
        return;
    }
    ++c.m_recordCount;
    ++m_written;

    float values[ClientData::kChannels];
    const int n = c.ComputeDisplayValues(job.values, values);
    m_effects.AddValues(job.slot, static_cast<unsigned>(n), values, TimeOfDayText(job.time));
}

// The slot's jobs are moved out before any is written, because a failed write erases jobs from
// m_queue in EndSessionAfterFailure and would invalidate this loop's iterator.
void SessionEngine::DrainSlot(int slot, bool onUiThread) {
    std::vector<Job> mine;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->slot == slot) {
            mine.push_back(std::move(*it));
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    for (Job& job : mine) ProcessJob(job, onUiThread);
    if (m_queue.empty()) m_idle.notify_all();
}

// Queued readings are written before the file is closed. The ended notice carries the generation
// the session had, so EmitEnded can tell it from a later session in the same slot; off the
// user-interface thread it goes through UiWork.
void SessionEngine::CloseSession(int slot, bool onUiThread) {
    if (m_slots[slot].IsFree()) return;
    DrainSlot(slot, onUiThread);
    ClientData& c = m_slots[slot];
    if (c.IsFree()) return;  // a failed write has ended it already
    const wxString name = c.m_name;
    const uint32_t generation = c.m_generation;
    if (c.m_file && !c.m_file->Close()) {
        UiWork work;
        work.log = name + ": could not close output file " + c.m_filePath;
        QueueUi(std::move(work));
    }
    c.m_file.reset();
    c.m_connection = 0;
    c.m_name.clear();
    c.m_filePath.clear();
    c.m_recordCount = 0;
    ++c.m_generation;
    if (onUiThread) {
        EmitEnded(slot, generation);
    } else {
        UiWork work;
        work.slot = slot;
        work.generation = generation;
        work.ended = true;
        QueueUi(std::move(work));
    }
}

// The name is copied first because CloseSession clears it. Removing the slot's jobs before
// CloseSession keeps its drain from trying the failed file again.
void SessionEngine::EndSessionAfterFailure(int slot, const wxString& message, bool onUiThread) {
    ClientData& c = m_slots[slot];
    const wxString name = c.m_name;
    // What is still queued for this session cannot reach its file any more.
    size_t lost = 0;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->slot == slot) {
            it = m_queue.erase(it);
            ++lost;
        } else {
            ++it;
        }
    }
    if (m_queue.empty()) m_idle.notify_all();
    CloseSession(slot, onUiThread);

    UiWork work;
    work.log = name + ": " + message;
    if (lost) work.log += wxString::Format(" %zu readings were not written.", lost);
    work.error = message;
    QueueUi(std::move(work));
}

// WakeUi tells the transport that m_uiWork holds something for the next pass.
void SessionEngine::QueueUi(UiWork work) {
    m_uiWork.push_back(std::move(work));
    m_transport.WakeUi();
}

// A session still shown as running in this slot is ended first, so every SessionStarted has a
// matching SessionEnded.
void SessionEngine::EmitStarted(int slot) {
    if (m_shownGeneration[slot] != 0) EmitEnded(slot, m_shownGeneration[slot]);
    const SessionInfo info = InfoOf(slot);
    m_shownGeneration[slot] = info.generation;
    m_shownName[slot] = info.name;
    m_effects.SessionStarted(info);
}

// Notices for generation 0, for an older session or repeated ones do nothing.
void SessionEngine::EmitEnded(int slot, uint32_t generation) {
    if (generation == 0 || m_shownGeneration[slot] != generation) return;
    m_shownGeneration[slot] = 0;
    const wxString name = m_shownName[slot];
    m_shownName[slot].clear();
    m_effects.SessionEnded(slot, name);
}

// Swapping the list out means work queued by these calls waits for the next pass instead of
// extending this loop.
void SessionEngine::RunPendingUiLocked(std::vector<wxString>& errors) {
    std::vector<UiWork> work;
    work.swap(m_uiWork);
    for (UiWork& w : work) {
        if (!w.log.empty()) m_effects.AddLog(w.log);
        if (w.ended) EmitEnded(w.slot, w.generation);
        if (!w.error.empty()) errors.push_back(w.error);
    }
}

// Called with the lock released, so the modal box does not block the worker.
void SessionEngine::ShowErrors(std::vector<wxString>& errors) {
    for (const wxString& message : errors) {
        // A box is open already (this runs inside its modal loop): its message has
        // been logged, one box at a time is enough.
        if (m_errorBoxOpen) continue;
        m_errorBoxOpen = true;
        m_effects.ShowError(message);
        m_errorBoxOpen = false;
    }
    errors.clear();
}

// Runs queued user-interface work on its own, for a wake-up without any input.
void SessionEngine::RunUiPass() {
    std::vector<wxString> errors;
    {
        std::lock_guard<std::recursive_mutex> lk(m_lock);
        RunPendingUiLocked(errors);
    }
    ShowErrors(errors);
}

void SessionEngine::ConnectionLost(ConnectionId id) {
    std::vector<wxString> errors;
    {
        std::lock_guard<std::recursive_mutex> lk(m_lock);
        RunPendingUiLocked(errors);
        // The repeats it caused are summed up before its end is told.
        ForgetConnection(id);
        for (int slot = 0; slot < kSlots; ++slot) {
            // One connection may own several slots; every one of them is closed, and id 0 never
            // matches.
            if (m_slots[slot].m_connection != id || id == 0) continue;
            m_effects.AddLog("Client " + m_slots[slot].m_name + " has disconnected.");
            CloseSession(slot, true);
        }
        RunPendingUiLocked(errors);
    }
    ShowErrors(errors);
}

// Each registered sender is told kReplyStop while still connected, then its session is closed; a
// connection with several slots is forgotten and disconnected only once. Connections without any
// session stay open.
void SessionEngine::StopAll() {
    std::vector<wxString> errors;
    {
        std::lock_guard<std::recursive_mutex> lk(m_lock);
        RunPendingUiLocked(errors);
        std::vector<ConnectionId> ended;
        for (int slot = 0; slot < kSlots; ++slot) {
            const ConnectionId id = m_slots[slot].m_connection;
            if (id == 0) continue;
            if (m_transport.IsConnected(id)) {
                const uint8_t stop = kReplyStop;
                m_transport.Send(id, &stop, 1);
            }
            CloseSession(slot, true);
            bool seen = false;
            for (ConnectionId e : ended) seen = seen || e == id;
            if (!seen) ended.push_back(id);
        }
        for (ConnectionId id : ended) {
            ForgetConnection(id);
            m_transport.Disconnect(id);
        }
        RunPendingUiLocked(errors);
    }
    ShowErrors(errors);
}

void SessionEngine::AddLogs(const std::vector<wxString>& lines) {
    for (const wxString& line : lines) m_effects.AddLog(line);
}

// Summary lines for the connection's repeats are logged before its decoder and any buffered bytes
// are thrown away.
void SessionEngine::ForgetConnection(ConnectionId id) {
    std::vector<wxString> lines;
    m_repeats.ConnectionEnded(id, m_clock->SteadyMs(), lines);
    AddLogs(lines);
    m_connections.erase(id);
}

// Takes the recursive lock itself, so callers may hold it already.
void SessionEngine::LogRepeating(ConnectionId id, const std::string& kind, const wxString& head,
                                 const wxString& line) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    std::vector<wxString> lines;
    m_repeats.Occurred(id, kind, head, line, m_clock->SteadyMs(), lines);
    AddLogs(lines);
}

void SessionEngine::FlushRepeatedLogs() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    std::vector<wxString> lines;
    m_repeats.Due(m_clock->SteadyMs(), lines);
    AddLogs(lines);
}

// The milliseconds until m_repeats next has lines to write out, measured on the steady clock.
int64_t SessionEngine::RepeatedLogsDueInMs() const {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    return m_repeats.NextDueInMs(m_clock->SteadyMs());
}

// Id 0 is never registered, since free slots carry connection 0.
bool SessionEngine::IsRegistered(ConnectionId id) const {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    for (const ClientData& c : m_slots)
        if (c.m_connection == id && id != 0) return true;
    return false;
}

// Writes every queued reading on the calling thread, including jobs added by the calls it makes.
void SessionEngine::RunQueued() {
    std::vector<wxString> errors;
    {
        std::lock_guard<std::recursive_mutex> lk(m_lock);
        while (!m_queue.empty()) {
            Job job = std::move(m_queue.front());
            m_queue.pop_front();
            ProcessJob(job, true);
        }
        m_idle.notify_all();
        RunPendingUiLocked(errors);
    }
    ShowErrors(errors);
}

// Without a worker it only reports whether the queue is empty; with one it waits until the queue
// is empty and no job is being written, and returns false on timeout.
bool SessionEngine::WaitIdle(int timeoutMs) {
    std::unique_lock<std::recursive_mutex> lk(m_lock);
    if (!m_worker) return m_queue.empty();
    return m_idle.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_queue.empty() && !m_workerBusy; });
}

// The loop ends only when m_stopping is set and the queue is empty, so jobs still queued when
// stopping begins are written first.
void SessionEngine::WorkerLoop() {
    std::unique_lock<std::recursive_mutex> lk(m_lock);
    for (;;) {
        m_workerWaiting = true;
        m_wake.wait(lk, [&] { return m_stopping || !m_queue.empty(); });
        m_workerWaiting = false;
        if (m_queue.empty()) {
            if (m_stopping) break;
            continue;
        }
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_workerBusy = true;
        try {
            ProcessJob(job, false);
        } catch (...) {
            // Out of memory while writing one reading: the session carries on.
        }
        m_workerBusy = false;
        if (m_queue.empty()) m_idle.notify_all();
        // Let the user-interface thread in between two readings.
        lk.unlock();
        std::this_thread::yield();
        lk.lock();
    }
}

// Callers hold the lock; fileStartText stays empty when the start time is invalid.
SessionInfo SessionEngine::InfoOf(int slot) const {
    const ClientData& c = m_slots[slot];
    SessionInfo info;
    info.slot = slot;
    info.generation = c.m_generation;
    info.name = c.m_name;
    info.sampleRate = c.m_sampleRate;
    info.mode = c.m_mode;
    info.integration = c.m_integration;
    info.sender = c.m_sender;
    info.valuesPerChannel = c.m_valuesPerChannel;
    info.channelCount = c.m_channelCount;
    for (int i = 0; i < 8; ++i) info.channelTypes[i] = c.m_channelTypes[i];
    info.fileStart = c.m_fileStart;
    if (c.m_fileStart.IsValid()) info.fileStartText = c.m_fileStart.Format("%Y-%m-%d %H:%M:%S");
    info.filePath = c.m_filePath;
    info.recordCount = c.m_recordCount;
    return info;
}

bool SessionEngine::GetSession(int slot, SessionInfo& out) const {
    // The range check comes before the lock, so an out-of-range slot never indexes m_slots.
    if (slot < 0 || slot >= kSlots) return false;
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (m_slots[slot].IsFree()) return false;
    out = InfoOf(slot);
    return true;
}

int SessionEngine::RegisteredCount() const {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    int n = 0;
    for (const ClientData& c : m_slots) n += c.IsFree() ? 0 : 1;
    return n;
}

size_t SessionEngine::QueuedReadings() const {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    return m_queue.size();
}

uint64_t SessionEngine::ReadingsWritten() const {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    return m_written;
}
