// Test harness for the conversion engine: a receiver window that records the run's reports and
// holds the source and destination labels, and a small worker that runs tasks as the progress
// dialog's worker does (rings reset, busy pointer set, RunTask, thread waits, finished message).
#pragma once

#include <afx.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "ConvRunState.h"
#include "ConversionTask.h"
#include "EngineSetup.h"
#include "TestAudio.h"

namespace enginetest {

struct LogLine {
    std::wstring text;
    int severity = 0;
};

struct RunRecord {
    std::vector<LogLine> logs;
    std::vector<std::wstring> titles;        // each distinct window title, in order
    std::vector<std::wstring> destinations;  // each distinct label 1093 text, in order
    std::wstring source;                     // label 1092 at the end
    int progressPosts = 0;
    int badProgress = 0;        // percentages that were not finite or below 0
    float lastOverall = 0.0f;   // the overall percentage of the last report
    int finished = 0;
    bool runningAtEnd = false;
    bool threadsEnded = true;  // every stage thread ended within its time
    int Errors() const;
    std::wstring ErrorText() const;  // the error lines, one per line, for messages
};


// Runs `tasks` in `mode` as one run and returns what the receiver saw. `during` (optional) runs
// on the calling thread while the run goes on, after `delayMs`, with the run state to act on.
// Serves the test thread's messages while waiting: the encoder waits for its end-of-piece report,
// so a test that sleeps during a run would stall the run. PumpUntil answers whether `done` came
// true within the time.
void PumpFor(DWORD ms);
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);

RunRecord RunTasks(std::vector<CConversionTask> tasks, BYTE mode,
                   const std::function<void(CConvRunState&)>& during = nullptr, DWORD delayMs = 0);

// Runs `work` on a worker thread with a run in `mode` going on (the rings empty), for a stage
// called on its own; returns what the receiver saw.
RunRecord RunOnWorker(BYTE mode, const std::function<void(CConvRunState&)>& work);

// A split or cut task for `source` (made from `pcm`) into `outBase` (ending in ".mp3").
CConversionTask MakeTask(const std::wstring& source, const testaudio::Pcm& pcm, const std::wstring& outBase);

// Keeps the settings values the engine reads and puts them back afterwards.
class SettingsGuard {
public:
    SettingsGuard();
    ~SettingsGuard();

private:
    short m_mode, m_count, m_bits, m_channel;
    int m_length;
    double m_size;
};

std::vector<std::wstring> ListMp3(const std::wstring& dir);  // sorted file names
bool FileExists(const std::wstring& path);

}  // namespace enginetest
