// The progress dialog running real tasks on generated MP3 files, modal and driven by messages, as
// the user would see it: the log, the labels, the buttons and the files left behind.
#include "KeyInput.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <mpg123.h>

#include <functional>
#include <memory>
#include <regex>
#include <cwchar>
#include <string>
#include <vector>

#include "AppGlobals.h"
#include "ConvProg.h"
#include "EngineSetup.h"
#include "MouseInput.h"
#include "Screenshot.h"
#include "Settings.h"
#include "StoredPlacementCases.h"
#include "TestAudio.h"

namespace {

const UINT_PTR kDriveTimer = 4711;


// A progress dialog that runs a script: at each tick of its own timer the next step's condition
// is tested, and when it holds its action runs. A run that takes too long is stopped and fails.
class ScriptedConvProg : public CConvProg {
public:
    struct Step {
        std::function<bool()> when;
        std::function<void()> then;
    };
    std::vector<Step> steps;
    std::vector<CString> openedFolders;
    std::function<void()> onInit;
    bool timedOut = false;
    DWORD timeoutMs = 60000;
    // With holdTimers the dialog's own timers (the log's sizing) tick only when the script says,
    // by TickHeldTimer: what they do then lands between two known steps, never in the middle of one.
    bool holdTimers = false;
    UINT_PTR heldTimer = 0;
    void TickHeldTimer() { CConvProg::OnTimer(heldTimer); }

    void Then(std::function<bool()> when, std::function<void()> then) { steps.push_back({when, then}); }
    // Runs `then` once `ms` have passed since the previous step.
    void After(DWORD ms, std::function<void()> then)
    {
        auto start = std::make_shared<DWORD>(0);
        steps.push_back({[this, start, ms] {
                             if (!*start) *start = GetTickCount();
                             return GetTickCount() - *start >= ms;
                         },
                         then});
    }

    CString Text(int id) const
    {
        CString s;
        GetDlgItemText(id, s);
        return s;
    }
    CString Title() const
    {
        CString s;
        GetWindowText(s);
        return s;
    }
    bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(m_hWnd, id)) != FALSE; }
    void Click(int id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(m_hWnd, id))); }
    int Bar(int id) const { return int(::SendDlgItemMessageW(m_hWnd, id, PBM_GETPOS, 0, 0)); }
    std::vector<std::wstring> Log() const
    {
        std::vector<std::wstring> lines;
        const int n = m_listLog.GetItemCount();
        for (int i = 0; i < n; ++i) lines.push_back(std::wstring(m_listLog.GetItemText(i, 3).GetString()));
        return lines;
    }
    bool LogHas(const wchar_t* text) const
    {
        for (const auto& l : Log())
            if (l == text) return true;
        return false;
    }
    LPARAM Severity(int row) const { return LPARAM(m_listLog.GetItemData(row)); }
    bool Finished() const { return Text(IDCANCEL) == L"Finish"; }
    BOOL Translate(MSG* msg) { return PreTranslateMessage(msg); }

protected:
    BOOL OnInitDialog() override
    {
        const BOOL r = CConvProg::OnInitDialog();
        m_start = GetTickCount();
        SetTimer(kDriveTimer, 20, nullptr);
        if (onInit) onInit();
        return r;
    }
    void OpenFolder(const CString& folder) override { openedFolders.push_back(folder); }

    afx_msg void OnTimer(UINT_PTR id)
    {
        if (id != kDriveTimer) {
            if (holdTimers) {
                heldTimer = id;
                return;
            }
            CConvProg::OnTimer(id);
            return;
        }
        if (GetTickCount() - m_start > timeoutMs) {
            KillTimer(kDriveTimer);
            timedOut = true;
            m_bRunning = FALSE;
            m_bPaused = FALSE;
            StopThreads();
            EndDialog(0);
            return;
        }
        if (m_next < steps.size() && steps[m_next].when()) steps[m_next++].then();
    }
    DECLARE_MESSAGE_MAP()

private:
    size_t m_next = 0;
    DWORD m_start = 0;
};

BEGIN_MESSAGE_MAP(ScriptedConvProg, CConvProg)
    ON_WM_TIMER()
END_MESSAGE_MAP()

size_t IndexOf(const std::vector<std::wstring>& log, const std::wstring& text, size_t from = 0)
{
    for (size_t i = from; i < log.size(); ++i)
        if (log[i] == text) return i;
    return std::wstring::npos;
}

bool Matches(const std::wstring& line, const wchar_t* pattern)
{
    return std::regex_match(line, std::wregex(pattern));
}

// Seconds of an "hh:mm:ss" label.
int Seconds(const CString& hms)
{
    int h = 0, m = 0, sec = 0;
    if (swscanf(hms, L"%d:%d:%d", &h, &m, &sec) != 3) return -1;
    return h * 3600 + m * 60 + sec;
}

int CountLines(const std::vector<std::wstring>& log, const std::wstring& text)
{
    int n = 0;
    for (const auto& l : log) n += l == text;
    return n;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int ThreadCount()
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 te = {};
    te.dwSize = sizeof(te);
    int n = 0;
    if (Thread32First(snap, &te)) {
        do {
            if (te.th32OwnerProcessID == GetCurrentProcessId()) ++n;
        } while (Thread32Next(snap, &te));
    }
    CloseHandle(snap);
    return n;
}

const std::wstring kSeparator(99, L'-');

// Removes the files of a folder left by an earlier run.
void EmptyFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + fd.cFileName).c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

class ConvProgRun : public testing::Test {
protected:
    void SetUp() override
    {
        InitEngineGlobals();
        m_savedMode = g_nSplitMode;
        m_savedCount = g_nSplitCount;
        m_savedSame = g_bSameAsSrc;
        m_savedJoinLoc = g_nJoinLoc;
        m_savedDesDir = g_strDesDir;
        g_nSplitMode = 2;  // into g_nSplitCount equal pieces
        g_nSplitCount = 2;
        g_bSameAsSrc = 0;
        g_nJoinLoc = 1;
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = testaudio::TempDir(L"convprog-" + std::wstring(test.begin(), test.end()));
        out = dir + L"\\out\\";
        EmptyFolder(out);
        g_strDesDir = out.c_str();
    }
    void TearDown() override
    {
        g_nSplitMode = m_savedMode;
        g_nSplitCount = m_savedCount;
        g_bSameAsSrc = m_savedSame;
        g_nJoinLoc = m_savedJoinLoc;
        g_strDesDir = m_savedDesDir;
        EXPECT_EQ(nullptr, g_pConvProg) << "the dialog left its run pointer behind";
    }

    // A stereo 44.1 kHz MP3 of `seconds` in the test folder (SourceAt: at the given path).
    std::wstring Source(const std::wstring& name, double seconds) { return SourceAt(dir + L"\\" + name, seconds); }
    std::wstring SourceAt(const std::wstring& path, double seconds)
    {
        EXPECT_TRUE(testaudio::WriteMp3(path, testaudio::Sine(44100, 2, size_t(seconds * 44100)), 128));
        return path;
    }

    // A folder under the test folder whose path has `length` characters, made of nested folders
    // with long names (as long on every machine, whatever the temporary folder's path).
    std::wstring FolderOfLength(size_t length)
    {
        const std::wstring name = L"A folder with a rather long name";
        std::wstring path = dir;
        while (path.size() + 1 + name.size() + 2 <= length) {
            path += L"\\" + name;
            CreateDirectoryW(path.c_str(), nullptr);
        }
        if (path.size() + 1 < length) {
            path += L"\\" + std::wstring(length - path.size() - 1, L'x');
            CreateDirectoryW(path.c_str(), nullptr);
        }
        EXPECT_EQ(length, path.size()) << "the temporary folder's path is longer than the test needs";
        return path;
    }

    // A split task as the Split command builds it: the base path is the output folder plus the
    // source's name with the extension "mp3".
    static CConversionTask SplitTask(const std::wstring& source, const std::wstring& base, double seconds)
    {
        CConversionTask t;
        t.m_strSource = source.c_str();
        t.m_strOutput = base.c_str();
        t.m_nSrcRate = 44100;
        t.m_nSrcChannels = 2;
        t.m_nOutRate = 44100;
        t.m_nOutChannels = 2;
        t.m_nOutputKind = OUTPUT_KIND_MP3;
        t.m_dRateRatio = 1.0;
        t.m_bNeedEffects = 0;
        t.m_nTotalSamples = uint64_t(seconds * 44100) * 2;
        return t;
    }

    static void AddTask(CConvProg& dlg, const CConversionTask& t)
    {
        dlg.m_aTasks.Add(t);
        dlg.m_nRunTotalSamples = dlg.m_nRunTotalSamples + t.m_nTotalSamples;
    }

    std::wstring dir, out;

private:
    short m_savedMode, m_savedCount, m_savedJoinLoc;
    BOOL m_savedSame;
    CString m_savedDesDir;
};

TEST_F(ConvProgRun, OneSplitTaskLogsItsStepsAndFinishes)
{
    const std::wstring src = Source(L"Song.mp3", 6.0);
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    AddTask(dlg, SplitTask(src, out + L"Song.mp3", 6.0));

    std::vector<std::wstring> log;
    CString taskPercent, runPercent, title, pauseText, sourceLabel;
    int taskBar = -1, runBar = -1;
    bool openEnabled = false;
    dlg.Then([&] { return dlg.Finished(); },
             [&] {
                 log = dlg.Log();
                 taskPercent = dlg.Text(IDC_TASK_PERCENT);
                 runPercent = dlg.Text(IDC_RUN_PERCENT);
                 taskBar = dlg.Bar(IDC_PROG_TASK);
                 runBar = dlg.Bar(IDC_PROG_OVERALL);
                 title = dlg.Title();
                 pauseText = dlg.Text(IDC_PAUSE_OR_OPEN);
                 openEnabled = dlg.Enabled(IDC_PAUSE_OR_OPEN);
                 sourceLabel = dlg.Text(IDC_SOURCE_PATH);
                 dlg.Click(IDC_PAUSE_OR_OPEN);
                 dlg.Click(IDCANCEL);
             });
    EXPECT_EQ(0, dlg.DoModal());
    ASSERT_FALSE(dlg.timedOut);

    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(kSeparator, log[0]);
    EXPECT_EQ(L"Start a new cutting task.", log[1]);
    EXPECT_EQ(L"Source:  " + src + L".", log[2]);
    const size_t ok = IndexOf(log, L"Cutting status: OK.");
    ASSERT_NE(std::wstring::npos, ok);
    EXPECT_TRUE(Matches(log[ok - 1], L"Time elapsed \\d+\\.\\d\\d secs, speed \\d+\\.\\d\\dx\\.")) << log[ok - 1];
    EXPECT_EQ(L"Finished cutting, all done ^_^", log.back());
    EXPECT_EQ(ok + 2, log.size()) << "no totals after a single task";
    EXPECT_EQ(1, CountLines(log, kSeparator));

    EXPECT_EQ(CString(L"100.00%"), taskPercent);
    EXPECT_EQ(CString(L"100.00%"), runPercent);
    EXPECT_EQ(100, taskBar);
    EXPECT_EQ(100, runBar);
    EXPECT_EQ(CString(L"Finished Cutting"), title);
    EXPECT_EQ(CString(L"Open Dir"), pauseText);
    EXPECT_TRUE(openEnabled);
    EXPECT_EQ(CString(src.c_str()), sourceLabel);
    ASSERT_EQ(1u, dlg.openedFolders.size());
    EXPECT_EQ(CString(out.c_str()), dlg.openedFolders[0]);

    EXPECT_TRUE(FileExists(out + L"Song  Section 1.mp3"));
    EXPECT_TRUE(FileExists(out + L"Song  Section 2.mp3"));
    EXPECT_FALSE(FileExists(out + L"Song  Section 3.mp3"));
}

TEST_F(ConvProgRun, TwoTasksEndWithTheTotals)
{
    const std::wstring a = Source(L"A.mp3", 3.0), b = Source(L"B.mp3", 3.0);
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    AddTask(dlg, SplitTask(a, out + L"A.mp3", 3.0));
    AddTask(dlg, SplitTask(b, out + L"B.mp3", 3.0));
    std::vector<std::wstring> log;
    CString runSpeed, taskSpeed, runElapsed;
    dlg.Then([&] { return dlg.Finished(); }, [&] {
        log = dlg.Log();
        runSpeed = dlg.Text(IDC_RUN_SPEED);
        taskSpeed = dlg.Text(IDC_TASK_SPEED);
        runElapsed = dlg.Text(IDC_RUN_ELAPSED);
        dlg.Click(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_FALSE(dlg.timedOut);

    EXPECT_EQ(2, CountLines(log, L"Start a new cutting task."));
    EXPECT_EQ(2, CountLines(log, L"Cutting status: OK."));
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(L"Finished cutting, all done ^_^", log[log.size() - 1]);
    EXPECT_TRUE(Matches(log[log.size() - 2], L"Total time elapsed \\d+\\.\\d\\d secs, overall speed \\d+\\.\\d\\dx\\."))
        << log[log.size() - 2];
    EXPECT_EQ(kSeparator, log[log.size() - 3]);
    EXPECT_EQ(L"Cutting status: OK.", log[log.size() - 4]);
    EXPECT_TRUE(FileExists(out + L"B  Section 2.mp3"));

    // Two short tasks end long before the clock's first refresh; the finished dialog still shows
    // the run's time and speed, a little after the log's own figures.
    double totalSecs = 0, overallSpeed = 0;
    ASSERT_EQ(2, swscanf(log[log.size() - 2].c_str(), L"Total time elapsed %lf secs, overall speed %lfx", &totalSecs,
                         &overallSpeed));
    EXPECT_GT(_wtof(runSpeed), 0.5 * overallSpeed) << runSpeed.GetString() << " vs " << overallSpeed;
    EXPECT_LT(_wtof(runSpeed), 1.05 * overallSpeed + 0.01) << runSpeed.GetString() << " vs " << overallSpeed;
    EXPECT_GT(_wtof(taskSpeed), 0.0) << taskSpeed.GetString();
    EXPECT_NEAR(totalSecs, Seconds(runElapsed), 1.0) << runElapsed.GetString();
}

TEST_F(ConvProgRun, JoinLogsItsOwnSequence)
{
    const std::wstring a = Source(L"A.mp3", 2.0), b = Source(L"B.mp3", 2.0);
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_JOIN;
    CConversionTask t = SplitTask(a, out + L"Joined.mp3", 4.0);
    for (const auto& p : {a, b}) {
        CFileToBeJoin in;
        in.m_strPath = p.c_str();
        in.m_nRate = 44100;
        in.m_nChannels = 2;
        in.m_nSamples = 2 * 44100 * 2;
        t.m_pJoinFiles->Add(in);
    }
    AddTask(dlg, t);
    std::vector<std::wstring> log;
    CString title;
    dlg.Then([&] { return dlg.Finished(); }, [&] {
        log = dlg.Log();
        title = dlg.Title();
        dlg.Click(IDC_PAUSE_OR_OPEN);
        dlg.Click(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_FALSE(dlg.timedOut);

    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(L"Start a new joining task.", log[0]);
    EXPECT_EQ(L"Destination: " + out + L"Joined.mp3.", log[1]);
    const size_t ok = IndexOf(log, L"Joining status: OK.");
    ASSERT_NE(std::wstring::npos, ok);
    EXPECT_TRUE(Matches(log[ok - 1], L"Time elapsed .* secs, speed .*x\\.")) << log[ok - 1];
    EXPECT_EQ(L"Finished joining, all done ^_^", log.back());
    EXPECT_EQ(0, CountLines(log, kSeparator));
    EXPECT_EQ(CString(L"Finished Joining"), title);
    ASSERT_EQ(1u, dlg.openedFolders.size());
    EXPECT_EQ(CString(out.c_str()), dlg.openedFolders[0]);
    EXPECT_TRUE(FileExists(out + L"Joined.mp3"));
}

TEST_F(ConvProgRun, FailingFirstTaskStopsTheRun)
{
    const std::wstring b = Source(L"B.mp3", 2.0);
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    AddTask(dlg, SplitTask(dir + L"\\Missing.mp3", out + L"Missing.mp3", 2.0));
    AddTask(dlg, SplitTask(b, out + L"B.mp3", 2.0));
    AddTask(dlg, SplitTask(b, out + L"B.mp3", 2.0));
    int questions = 0;
    CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR, LPCTSTR, UINT) {
        ++questions;
        return IDYES;
    });
    std::vector<std::wstring> log;
    CString pauseText, cancelText;
    LPARAM lastSeverity = -1;
    dlg.Then([&] { return dlg.LogHas(L"Cutting status: ERROR."); }, [] {});
    dlg.After(1500, [&] {
        log = dlg.Log();
        lastSeverity = dlg.Severity(int(log.size()) - 1);
        pauseText = dlg.Text(IDC_PAUSE_OR_OPEN);
        cancelText = dlg.Text(IDCANCEL);
        dlg.Click(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_FALSE(dlg.timedOut);

    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(L"Cutting status: ERROR.", log.back());
    EXPECT_EQ(LOG_ERROR, lastSeverity);
    EXPECT_EQ(1, CountLines(log, L"Start a new cutting task."));
    EXPECT_TRUE(Matches(log[log.size() - 2], L"File Error: .*")) << log[log.size() - 2];
    EXPECT_EQ(CString(L"Pause"), pauseText);
    EXPECT_EQ(CString(L"Cancel"), cancelText);
    EXPECT_EQ(0, questions) << "a stopped run closes without asking";
    EXPECT_FALSE(FileExists(out + L"B  Section 1.mp3"));
}

// Cut Section of a download that broke off (its header promises 30 s, about 10 s are there), with
// the section wholly past the audio found: no piece, and the task ends as an error.
TEST_F(ConvProgRun, CutPastTheAudioFoundIsAnError)
{
    const std::wstring src = Source(L"Broke off.mp3", 30.0);
    HANDLE h = CreateFileW(src.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER end;
    end.QuadPart = 10 * 16000;  // 128 kbit/s
    SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
    CConversionTask cut = SplitTask(src, out + L"Broke off.mp3", 5.0);
    cut.m_nCutStart = 20 * 44100 * 2;
    cut.m_nCutLength = 5 * 44100 * 2;
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    AddTask(dlg, cut);
    std::vector<std::wstring> log;
    std::vector<LPARAM> severities;
    dlg.Then([&] { return dlg.LogHas(L"Cutting status: ERROR.") || dlg.Finished(); },
             [&] {
                 log = dlg.Log();
                 for (int i = 0; i < int(log.size()); ++i) severities.push_back(dlg.Severity(i));
                 dlg.Click(IDCANCEL);
             });
    dlg.DoModal();
    ASSERT_FALSE(dlg.timedOut);

    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(L"Cutting status: ERROR.", log.back());
    EXPECT_EQ(L"Nothing to cut: the section from 00:00:20 lies past the end of the audio found in " + src + L".",
              log[log.size() - 2]);
    EXPECT_EQ(LOG_ERROR, severities[log.size() - 2]);
    EXPECT_EQ(0, CountLines(log, L"Cutting status: OK."));
    EXPECT_FALSE(FileExists(out + L"Broke off  Section 1.mp3"));
}

// The log's column is sized to its lines while the run goes on; the lines that end a run, an error
// among them (what went wrong and where), come after its last sizing and must be whole too.
TEST_F(ConvProgRun, TheLineOfAnErrorThatEndsTheRunIsShownWhole)
{
    const std::wstring src = SourceAt(FolderOfLength(150) + L"\\Broke off.mp3", 2.0);
    CConversionTask cut = SplitTask(src, out + L"Broke off.mp3", 1.0);
    cut.m_nCutStart = 20 * 44100 * 2;  // past the end of the audio: an error
    cut.m_nCutLength = 1 * 44100 * 2;
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    dlg.holdTimers = true;
    AddTask(dlg, cut);
    const std::wstring error = L"Nothing to cut: the section from 00:00:20 lies past the end of the audio found in " + src + L".";
    int lineWidth = 0, width = 0;
    dlg.Then([&] { return dlg.heldTimer && dlg.LogHas(L"Cutting status: ERROR."); }, [&] {
        ASSERT_TRUE(dlg.LogHas(error.c_str()));
        lineWidth = ListView_GetStringWidth(dlg.m_listLog.GetSafeHwnd(), error.c_str());
        dlg.TickHeldTimer();
        width = dlg.m_listLog.GetColumnWidth(3);
        dlg.Click(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_FALSE(dlg.timedOut);
    EXPECT_GT(lineWidth, 500) << "longer than the column's first width";
    EXPECT_GE(width, lineWidth) << "the error's line is whole";
}

TEST_F(ConvProgRun, UncreatableOutputFolderIsTheLastLine)
{
    const std::wstring src = Source(L"Song.mp3", 1.0);
    // A file stands where a folder of the output path would have to be.
    const std::wstring blocker = dir + L"\\blocker";
    HANDLE h = CreateFileW(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    const std::wstring folder = blocker + L"\\sub";
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    AddTask(dlg, SplitTask(src, folder + L"\\Song.mp3", 1.0));
    std::vector<std::wstring> log;
    dlg.Then([&] { return dlg.Log().size() >= 2; }, [] {});
    dlg.After(1000, [&] {
        log = dlg.Log();
        dlg.Click(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_FALSE(dlg.timedOut);
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(kSeparator, log[0]);
    EXPECT_EQ(L"Fail to create folder " + folder + L" !", log[1]);
}

TEST_F(ConvProgRun, SplitBesideTheSourceTakesTheFirstFreeBaseName)
{
    const std::wstring src = Source(L"Song.mp3", 2.0);
    g_bSameAsSrc = 1;
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    AddTask(dlg, SplitTask(src, src, 2.0));  // beside the source: the base path is the source itself
    CString destination;
    bool openEnabled = true;
    dlg.Then([&] { return dlg.Finished(); }, [&] {
        openEnabled = dlg.Enabled(IDC_PAUSE_OR_OPEN);
        dlg.Click(IDC_PAUSE_OR_OPEN);
        dlg.Click(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_FALSE(dlg.timedOut);
    EXPECT_TRUE(FileExists(dir + L"\\Song (2)  Section 1.mp3"));
    EXPECT_TRUE(FileExists(dir + L"\\Song (2)  Section 2.mp3"));
    EXPECT_FALSE(FileExists(dir + L"\\Song  Section 1.mp3"));
    EXPECT_FALSE(openEnabled) << "pieces beside their sources have no output folder to open";
    EXPECT_TRUE(dlg.openedFolders.empty());
}

TEST_F(ConvProgRun, PauseStopsProgressAndResumeContinues)
{
    const std::wstring src = Source(L"Long.mp3", 240.0);
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    AddTask(dlg, SplitTask(src, out + L"Long.mp3", 240.0));
    uint64_t atPause = 0, later = 0;
    CString pausedText, resumedText;
    bool finished = false;
    dlg.Then([&] { return dlg.m_nTaskDoneSamples.load() > 0; }, [&] {
        dlg.Click(IDC_PAUSE_OR_OPEN);
        pausedText = dlg.Text(IDC_PAUSE_OR_OPEN);
    });
    dlg.After(600, [&] { atPause = dlg.m_nDoneSamples.load(); });
    dlg.After(800, [&] {
        later = dlg.m_nDoneSamples.load();
        dlg.Click(IDC_PAUSE_OR_OPEN);
        resumedText = dlg.Text(IDC_PAUSE_OR_OPEN);
    });
    dlg.Then([&] { return dlg.Finished(); }, [&] {
        finished = true;
        dlg.Click(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_FALSE(dlg.timedOut);
    EXPECT_EQ(CString(L"Resume"), pausedText);
    EXPECT_EQ(CString(L"Pause"), resumedText);
    EXPECT_GT(atPause, 0u);
    EXPECT_EQ(atPause, later) << "the encoder went on while paused";
    EXPECT_TRUE(finished);
}

TEST_F(ConvProgRun, APausedTaskIsWaitedForAsLongAsItTakes)
{
    // Short enough for the decoder to finish into the ring, so that the worker waits for the
    // paused encoder; the limit for stopped runs is made short to show that it does not apply.
    const std::wstring src = Source(L"Song.mp3", 6.0);
    const DWORD savedWait = CConvProg::s_dwStoppedThreadWait;
    CConvProg::s_dwStoppedThreadWait = 200;
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    AddTask(dlg, SplitTask(src, out + L"Song.mp3", 6.0));
    std::vector<std::wstring> log;
    dlg.Then([&] { return dlg.m_nTaskDoneSamples.load() > 0; }, [&] { dlg.Click(IDC_PAUSE_OR_OPEN); });
    dlg.After(1500, [&] { dlg.Click(IDC_PAUSE_OR_OPEN); });
    dlg.Then([&] { return dlg.Finished(); }, [&] {
        log = dlg.Log();
        dlg.Click(IDCANCEL);
    });
    dlg.DoModal();
    CConvProg::s_dwStoppedThreadWait = savedWait;
    ASSERT_FALSE(dlg.timedOut);
    EXPECT_EQ(1, CountLines(log, L"Cutting status: OK."));
    for (const auto& line : log) EXPECT_EQ(std::wstring::npos, line.find(L"terminated")) << line;
    testaudio::Decoded first, second;
    ASSERT_TRUE(testaudio::DecodeMp3(out + L"Song  Section 1.mp3", &first));
    ASSERT_TRUE(testaudio::DecodeMp3(out + L"Song  Section 2.mp3", &second));
    EXPECT_NEAR(6.0 * 44100, double(first.Frames() + second.Frames()), 2.0);
}

TEST_F(ConvProgRun, CancelDuringEncodingEndsEveryThreadAndFreesTheFiles)
{
    const std::wstring src = Source(L"Long.mp3", 240.0);
    const int threadsBefore = ThreadCount();
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    AddTask(dlg, SplitTask(src, out + L"Long.mp3", 240.0));
    CAfxMessageBoxHookScope hook([](HWND, LPCTSTR text, LPCTSTR, UINT type) {
        EXPECT_STREQ(L"Do You Want to Cancel?", text);
        EXPECT_EQ(UINT(MB_YESNO), type & 0xF);
        return IDYES;
    });
    DWORD clicked = 0;
    dlg.Then([&] { return dlg.m_nTaskDoneSamples.load() > 0; }, [&] {
        clicked = GetTickCount();
        dlg.Click(IDCANCEL);
    });
    EXPECT_EQ(0, dlg.DoModal());
    const DWORD took = GetTickCount() - clicked;
    ASSERT_FALSE(dlg.timedOut);
    EXPECT_LT(took, 8000u) << "cancel took " << took << " ms";  // far below the 30 s of a forced end
    EXPECT_EQ(nullptr, dlg.m_pWorkerThread);
    EXPECT_EQ(nullptr, dlg.m_pEncoderThread.load());
    EXPECT_LE(ThreadCount(), threadsBefore);

    // No piece is still open: every one can be deleted.
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((out + L"*.mp3").c_str(), &fd);
    int pieces = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            ++pieces;
            EXPECT_TRUE(DeleteFileW((out + fd.cFileName).c_str())) << fd.cFileName;
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
    EXPECT_EQ(pieces, 0) << "the piece under way when the run was cancelled is removed";
}

TEST_F(ConvProgRun, EncoderErrorBoxBelongsToTheDialog)
{
    // The encoder thread that finds no lame_enc.dll must not own the box: the worker gives a
    // stopped task's threads a limited time and then terminates them, box and all.
    const std::wstring src = Source(L"Song.mp3", 2.0);
    const wchar_t* savedLibrary = g_pszEncoderLibrary;
    g_pszEncoderLibrary = L"no_such_lame_enc.dll";
    const DWORD savedWait = CConvProg::s_dwStoppedThreadWait;
    CConvProg::s_dwStoppedThreadWait = 300;
    struct Box {
        std::wstring text;
        DWORD thread;
    };
    std::vector<Box> boxes;
    CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR text, LPCTSTR, UINT) {
        boxes.push_back({text, GetCurrentThreadId()});
        return std::wstring(text) == L"Do You Want to Cancel?" ? IDYES : IDOK;
    });
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    AddTask(dlg, SplitTask(src, out + L"Song.mp3", 2.0));
    std::vector<std::wstring> log;
    dlg.Then([&] { return dlg.LogHas(L"Cutting status: ERROR."); }, [] {});
    dlg.After(1000, [&] {
        log = dlg.Log();
        dlg.Click(IDCANCEL);
    });
    dlg.DoModal();
    g_pszEncoderLibrary = savedLibrary;
    CConvProg::s_dwStoppedThreadWait = savedWait;
    ASSERT_FALSE(dlg.timedOut);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"Error Loading Lame_enc.dll", boxes[0].text);
    EXPECT_EQ(GetCurrentThreadId(), boxes[0].thread) << "shown by an engine thread";
    EXPECT_EQ(1, CountLines(log, L"Error loading lame_enc.dll"));
    for (const auto& line : log) EXPECT_EQ(std::wstring::npos, line.find(L"terminated")) << line;
}

TEST_F(ConvProgRun, TerminatedThreadsAreToldOutsideTheClosingDialog)
{
    const std::wstring src = Source(L"Song.mp3", 2.0);
    const DWORD savedWait = CConvProg::s_dwWorkerWait;
    CConvProg::s_dwWorkerWait = 50;  // the worker sleeps half a second before its first task
    std::vector<std::wstring> boxes;
    CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR text, LPCTSTR, UINT) {
        boxes.push_back(text);
        return IDYES;
    });
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    AddTask(dlg, SplitTask(src, out + L"Song.mp3", 2.0));
    dlg.Then([] { return true; }, [&] { dlg.Click(IDCANCEL); });
    dlg.DoModal();
    CConvProg::s_dwWorkerWait = savedWait;
    ASSERT_FALSE(dlg.timedOut);
    EXPECT_EQ((std::vector<std::wstring>{L"Do You Want to Cancel?", L"The conversion thread did not end and was terminated."}),
              boxes);
}

// No to the cancel question lets the run go on, also one that was paused before the question;
// the button then offers Pause again.
TEST_F(ConvProgRun, AnsweringNoLetsTheRunGoOnAlsoAfterAPause)
{
    const std::wstring src = Source(L"Long.mp3", 240.0);
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    AddTask(dlg, SplitTask(src, out + L"Long.mp3", 240.0));
    CAfxMessageBoxHookScope hook([](HWND, LPCTSTR, LPCTSTR, UINT) { return IDNO; });
    BOOL pausedAfterNo = TRUE, pausedAfterNoWhilePaused = TRUE;
    CString buttonAfterNoWhilePaused;
    uint64_t atNo = 0, later = 0;
    dlg.Then([&] { return dlg.m_nTaskDoneSamples.load() > 0; }, [&] {
        dlg.Click(IDCANCEL);  // No, while running
        pausedAfterNo = dlg.m_bPaused.load();
        dlg.Click(IDC_PAUSE_OR_OPEN);  // pause
        dlg.Click(IDCANCEL);  // No, while paused
        pausedAfterNoWhilePaused = dlg.m_bPaused.load();
        buttonAfterNoWhilePaused = dlg.Text(IDC_PAUSE_OR_OPEN);
        atNo = dlg.m_nDoneSamples.load();
    });
    dlg.Then([&] { return dlg.m_nDoneSamples.load() > atNo; }, [&] {
        later = dlg.m_nDoneSamples.load();
        dlg.m_bRunning = FALSE;  // end the run without waiting for it
    });
    dlg.After(200, [&] { dlg.Click(IDCANCEL); });
    dlg.DoModal();
    ASSERT_FALSE(dlg.timedOut);
    EXPECT_FALSE(pausedAfterNo);
    EXPECT_FALSE(pausedAfterNoWhilePaused);
    EXPECT_EQ(CString(L"Pause"), buttonAfterNoWhilePaused);
    EXPECT_GT(later, atNo) << "the encoder went on after No";
}

// Rows and columns of a control's picture along which the pixels alternate as in a dotted focus
// frame: most neighbours across the middle half of the line differ.
int DottedLines(const WindowPicture& p)
{
    int lines = 0;
    auto dotted = [&p](int length, std::function<COLORREF(int)> at) {
        int changes = 0, steps = 0;
        for (int i = length / 4; i < length * 3 / 4; ++i, ++steps) changes += at(i) != at(i + 1);
        return steps > 4 && changes * 10 >= steps * 8;
    };
    for (int y = 0; y < p.height; ++y) lines += dotted(p.width, [&p, y](int x) { return p.At(x, y); });
    for (int x = 0; x < p.width; ++x) lines += dotted(p.height, [&p, x](int y) { return p.At(x, y); });
    return lines;
}

// When a run ends the keyboard is on a button that shows it: on Finish, unless a button that still
// works had it. Enter and Esc still do nothing; Space presses the focused button.
TEST_F(ConvProgRun, AtTheEndTheKeyboardIsOnAButtonThatShowsIt)
{
    struct Case {
        const char* what;
        BOOL sameAsSource;   // Open Dir is disabled at the end
        int focusDuringRun;  // 0: left where the dialog put it when it opened
        int focusAtEnd;
    };
    const Case cases[] = {
        {"left where the dialog opened", 0, 0, IDCANCEL},
        {"on Pause, disabled at the end", 1, IDC_PAUSE_OR_OPEN, IDCANCEL},
        {"on Pause, which turns into Open Dir", 0, IDC_PAUSE_OR_OPEN, IDC_PAUSE_OR_OPEN},
        {"on Clear", 0, IDC_CLEAR_LOG, IDC_CLEAR_LOG},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_bSameAsSrc = c.sameAsSource;
        const std::wstring src = Source(L"Focus" + std::to_wstring(++n) + L".mp3", 2.0);
        ScriptedConvProg dlg;
        dlg.m_nMode = CONV_MODE_SPLIT;
        AddTask(dlg, SplitTask(src, c.sameAsSource ? src : out + L"Focus.mp3", 2.0));
        int focusAtEnd = 0, focusAfterKeys = 0;
        bool defaultButton = false, openAfterEnterAndEsc = false, openAfterSpace = false;
        int marks = 0, marksElsewhere = -1;
        size_t logRows = 0;
        dlg.Then([] { return true; }, [&] {
            if (c.focusDuringRun) dlg.GotoDlgCtrl(dlg.GetDlgItem(c.focusDuringRun));
        });
        dlg.Then([&] { return dlg.Finished(); }, [&] {
            const HWND focus = ::GetFocus();
            focusAtEnd = focus ? ::GetDlgCtrlID(focus) : 0;
            defaultButton = focus && (::GetWindowLongW(focus, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
            if (focus) {
                ::UpdateWindow(dlg.m_hWnd);
                RECT r;
                ::GetWindowRect(focus, &r);
                marks = DottedLines(SettledGrab(r));
                // A button without the focus shows no such lines.
                const int other = focusAtEnd == IDC_CLEAR_LOG ? IDCANCEL : IDC_CLEAR_LOG;
                ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, other), &r);
                marksElsewhere = DottedLines(SettledGrab(r));
            }
            logRows = dlg.Log().size();
            PressKey(VK_RETURN);
            PressKey(VK_ESCAPE);
        });
        dlg.After(300, [&] {
            openAfterEnterAndEsc = ::IsWindowVisible(dlg.m_hWnd) != FALSE;
            const HWND focus = ::GetFocus();
            focusAfterKeys = focus ? ::GetDlgCtrlID(focus) : 0;
            PressKey(VK_SPACE);
        });
        dlg.After(300, [&] {
            openAfterSpace = true;
            logRows = dlg.Log().size();
            dlg.Click(IDCANCEL);
        });
        EXPECT_EQ(0, dlg.DoModal());
        ASSERT_FALSE(dlg.timedOut);
        EXPECT_EQ(c.focusAtEnd, focusAtEnd);
        EXPECT_TRUE(defaultButton) << "Enter's button is not the focused one";
        EXPECT_GE(marks, 2) << "no focus frame shows on the focused button";
        EXPECT_EQ(0, marksElsewhere);
        EXPECT_TRUE(openAfterEnterAndEsc) << "Enter or Esc ended the dialog";
        EXPECT_EQ(c.focusAtEnd, focusAfterKeys);
        // Space presses the focused button: Finish ends the dialog, Open Dir opens the folder,
        // Clear empties the log.
        EXPECT_EQ(c.focusAtEnd != IDCANCEL, openAfterSpace);
        EXPECT_EQ(c.focusAtEnd == IDC_PAUSE_OR_OPEN ? 1u : 0u, dlg.openedFolders.size());
        if (c.focusAtEnd == IDC_CLEAR_LOG) {
            EXPECT_EQ(0u, logRows);
        }
    }
}

// The dialog's own handling of reports, with no tasks: the worker waits half a second before it
// looks at the task list, which leaves the handlers to themselves.
class ConvProgHandlers : public ConvProgRun {};

TEST_F(ConvProgHandlers, ProgressIsClampedAndIgnoredAfterTheRun)
{
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    CString over, bar, after;
    int barPos = -1, barAfter = -1;
    BOOL swallowEsc = FALSE, swallowEnter = FALSE;
    dlg.onInit = [&] {
        dlg.SendMessage(WM_CONV_PROGRESS, WPARAM(new float(130.0f)), LPARAM(new float(42.5f)));
        over = dlg.Text(IDC_TASK_PERCENT);
        bar = dlg.Text(IDC_RUN_PERCENT);
        barPos = dlg.Bar(IDC_PROG_TASK);
        dlg.m_bRunning = FALSE;
        dlg.SendMessage(WM_CONV_PROGRESS, WPARAM(new float(10.0f)), LPARAM(new float(10.0f)));
        after = dlg.Text(IDC_TASK_PERCENT);
        barAfter = dlg.Bar(IDC_PROG_TASK);
        MSG esc = {};
        esc.hwnd = dlg.m_hWnd;
        esc.message = WM_KEYDOWN;
        esc.wParam = VK_ESCAPE;
        MSG enter = esc;
        enter.wParam = VK_RETURN;
        swallowEsc = dlg.Translate(&esc);
        swallowEnter = dlg.Translate(&enter);
    };
    dlg.After(50, [&] { dlg.Click(IDCANCEL); });
    dlg.DoModal();
    EXPECT_EQ(CString(L"100.00%"), over);
    EXPECT_EQ(CString(L"42.50%"), bar);
    EXPECT_EQ(100, barPos);
    EXPECT_EQ(CString(L"100.00%"), after) << "a report after the run changes nothing";
    EXPECT_EQ(100, barAfter);
    EXPECT_TRUE(swallowEsc);
    EXPECT_TRUE(swallowEnter);
}

TEST_F(ConvProgHandlers, TimesEstimatesAndSpeedsComeWithEveryTenthReport)
{
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    std::vector<CString> elapsedSeen;
    CString taskElapsed, taskEta, runElapsed, runEta, taskSpeed, runSpeed;
    dlg.onInit = [&] {
        const DWORD now = GetTickCount();
        dlg.m_dwTaskStartTick = now - 5000;
        dlg.m_dwRunStartTick = now - 10000;
        dlg.m_fTaskAudioSeconds = 50.0f;
        dlg.m_fAudioSeconds = 200.0f;
        for (int i = 0; i < 10; ++i) {
            dlg.SendMessage(WM_CONV_PROGRESS, WPARAM(new float(50.0f)), LPARAM(new float(25.0f)));
            elapsedSeen.push_back(dlg.Text(IDC_TASK_ELAPSED));
        }
        taskElapsed = dlg.Text(IDC_TASK_ELAPSED);
        taskEta = dlg.Text(IDC_TASK_ETA);
        runElapsed = dlg.Text(IDC_RUN_ELAPSED);
        runEta = dlg.Text(IDC_RUN_ETA);
        taskSpeed = dlg.Text(IDC_TASK_SPEED);
        runSpeed = dlg.Text(IDC_RUN_SPEED);
        dlg.m_bRunning = FALSE;
    };
    dlg.After(10, [&] { dlg.Click(IDCANCEL); });
    dlg.DoModal();

    // Exactly one of ten reports refreshes the clock.
    int changes = 0;
    for (size_t i = 1; i < elapsedSeen.size(); ++i) changes += elapsedSeen[i] != elapsedSeen[i - 1];
    EXPECT_LE(changes, 1);
    // The task started 5 s and the run 10 s before the reports; a slow machine may add a second.
    EXPECT_NEAR(5, Seconds(taskElapsed), 1) << taskElapsed.GetString();
    EXPECT_NEAR(5, Seconds(taskEta), 1) << taskEta.GetString();          // half done
    EXPECT_NEAR(10, Seconds(runElapsed), 1) << runElapsed.GetString();
    EXPECT_NEAR(30, Seconds(runEta), 3) << runEta.GetString();           // a quarter done
    EXPECT_TRUE(Matches(taskSpeed.GetString(), L" +\\d+\\.\\d\\dx")) << taskSpeed.GetString();
    EXPECT_NEAR(10.0, _wtof(taskSpeed), 2.0);                            // 50 s of audio in 5 s
    EXPECT_NEAR(20.0, _wtof(runSpeed), 2.0);                             // 200 s in 10 s
}

TEST_F(ConvProgHandlers, ResizingKeepsTheLayout)
{
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    CRect logBefore, logAfter, cancelBefore, cancelAfter, clientBefore, clientAfter;
    auto childRect = [&](int id) {
        CRect r;
        ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, id), &r);
        ::MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    dlg.onInit = [&] {
        dlg.m_bRunning = FALSE;
        dlg.GetClientRect(&clientBefore);
        logBefore = childRect(IDC_LOG_LIST);
        cancelBefore = childRect(IDCANCEL);
        CRect w;
        dlg.GetWindowRect(&w);
        dlg.SetWindowPos(nullptr, 0, 0, w.Width() + 200, w.Height() + 100, SWP_NOMOVE | SWP_NOZORDER);
        dlg.GetClientRect(&clientAfter);
        logAfter = childRect(IDC_LOG_LIST);
        cancelAfter = childRect(IDCANCEL);
    };
    dlg.After(10, [&] { dlg.Click(IDCANCEL); });
    dlg.DoModal();
    const int dx = clientAfter.Width() - clientBefore.Width();
    const int dy = clientAfter.Height() - clientBefore.Height();
    ASSERT_GT(dx, 0);
    ASSERT_GT(dy, 0);
    EXPECT_EQ(logBefore.left, logAfter.left);
    EXPECT_EQ(logBefore.top, logAfter.top);
    EXPECT_EQ(logBefore.Width() + dx, logAfter.Width());
    EXPECT_EQ(logBefore.Height() + dy, logAfter.Height());
    // The buttons keep their size, follow the bottom edge and stay at their share of the width.
    EXPECT_EQ(cancelBefore.Size(), cancelAfter.Size());
    EXPECT_EQ(cancelBefore.top + dy, cancelAfter.top);
    EXPECT_NEAR(double(cancelBefore.CenterPoint().x) / clientBefore.Width(),
                double(cancelAfter.CenterPoint().x) / clientAfter.Width(), 0.01);
}

// Enlarged and shrunk with the grip (real mouse drags) and maximised during a run, the dialog shows
// what a complete repaint at that size shows: every button, caption and value, no torn texts and
// no lines left in the group boxes. The run is paused meanwhile, so that no value changes. The
// source's log line is long enough to be cut at the log column's first width on any machine; the
// log's sizing timer then widens the column while the dialog is maximised, and the line must come
// out whole, not with the old ellipsis left in its middle.
TEST_F(ConvProgHandlers, ResizedDuringARunEverythingIsDrawnAgain)
{
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    dlg.holdTimers = true;
    const std::wstring source = SourceAt(FolderOfLength(170) + L"\\long.mp3", 120);
    const std::wstring sourceLine = L"Source:  " + source + L".";
    AddTask(dlg, SplitTask(source, out + L"long.mp3", 120));
    std::vector<std::pair<const char*, int>> stale;
    int lineWidth = 0, cutWidth = 0, widenedWidth = 0, staleLog = -1;
    bool resized = false;
    auto dragGrip = [&](int dx, int dy) {
        CRect grip;
        dlg.m_grip.GetWindowRect(&grip);
        const CPoint from(grip.right - 4, grip.bottom - 4);
        MouseDrag(from, CPoint(from.x + dx, from.y + dy));
    };
    dlg.After(10, [&] { dlg.Click(IDC_PAUSE_OR_OPEN); });
    // The sizing timer has ticked once (held) and the source's line is in the log.
    dlg.Then([&] { return dlg.heldTimer && dlg.LogHas(sourceLine.c_str()); }, [&] {
        ASSERT_EQ(dlg.Text(IDC_PAUSE_OR_OPEN), L"Resume");
        lineWidth = ListView_GetStringWidth(dlg.m_listLog.GetSafeHwnd(), sourceLine.c_str());
        cutWidth = dlg.m_listLog.GetColumnWidth(3);
        CRect before, after;
        dlg.GetWindowRect(&before);
        dragGrip(240, 160);
        dlg.GetWindowRect(&after);
        EXPECT_EQ(after.Size(), CSize(before.Width() + 240, before.Height() + 160)) << "the grip sized the dialog";
        stale.push_back({"enlarged", CountStalePixels(dlg.m_hWnd, L"ProgressEnlarged")});
        dragGrip(-400, -260);
        stale.push_back({"shrunk", CountStalePixels(dlg.m_hWnd, L"ProgressShrunk")});
        dlg.ShowWindow(SW_MAXIMIZE);
        mouseinput::PumpQueue();
        stale.push_back({"maximised", CountStalePixels(dlg.m_hWnd, L"ProgressMaximised")});
        dlg.TickHeldTimer();
        widenedWidth = dlg.m_listLog.GetColumnWidth(3);
        mouseinput::PumpQueue();
        staleLog = CountStalePixels(dlg.m_listLog.GetSafeHwnd(), L"ProgressLogWidened");
        dlg.ShowWindow(SW_RESTORE);
        dlg.holdTimers = false;
        dlg.Click(IDC_PAUSE_OR_OPEN);
        resized = true;
    });
    dlg.Then([&] { return resized && dlg.Finished(); }, [&] { dlg.Click(IDCANCEL); });
    dlg.DoModal();
    EXPECT_FALSE(dlg.timedOut);
    EXPECT_LT(cutWidth, lineWidth) << "the source's line was cut at first";
    EXPECT_GE(widenedWidth, lineWidth) << "the column grew to the whole line";
    ASSERT_EQ(stale.size(), 3u);
    // A vanished button or a torn label is hundreds of pixels; a few may differ by chance.
    for (const auto& s : stale) EXPECT_LT(s.second, 30) << s.first;
    // The old ellipsis left in a line is about forty pixels; nothing else in the paused log changes.
    EXPECT_EQ(0, staleLog) << "the log after its column widened";
}

// Stored placements that would open the dialog lost (too small, reversed, from a larger desktop,
// mostly off the screen) open it at its minimum size and on the screen; a sound one is kept. The
// minimum keeps every text of a row apart and the log's header and a row in view.
TEST_F(ConvProgHandlers, StoredPlacementsOpenOnTheScreen)
{
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) {
        app.reset(new CWinApp(L"ConvProgPlacement"));
        app->SetRegistryKey(L"Sundral Tests");
    }
    const wchar_t kEntry[] = L"{B827E556-AD4D-480E-98F0-2BC7A581B10A}";
    // Opens the dialog with no tasks and runs `look` on it once it shows.
    auto open = [&](std::function<void(ScriptedConvProg&)> look) {
        ScriptedConvProg dlg;
        dlg.m_nMode = CONV_MODE_SPLIT;
        dlg.onInit = [&] { dlg.m_bRunning = FALSE; };
        dlg.After(10, [&] {
            look(dlg);
            dlg.Click(IDCANCEL);
        });
        dlg.DoModal();
    };
    storedplacement::ForgetDialogPlacement(kEntry);
    storedplacement::Limits limits = {};
    CRect opened;
    open([&](ScriptedConvProg& d) {
        limits = storedplacement::TrackLimits(d.m_hWnd);
        d.GetWindowRect(&opened);
    });
    EXPECT_EQ(limits.min.cx, opened.Width()) << "narrower, the texts of a row run into each other";
    EXPECT_LT(limits.min.cy, opened.Height()) << "the log can give up height";
    const RECT work = storedplacement::PrimaryWorkArea();
    ASSERT_LE(limits.min.cx + 80, work.right - work.left) << "the test needs a screen wider than the dialog";
    ASSERT_LE(limits.min.cy + 80, work.bottom - work.top);
    for (const storedplacement::Case& c : storedplacement::Cases()) {
        ASSERT_TRUE(storedplacement::StoreDialogPlacement(kEntry, c.stored(work, limits.min)));
        std::wstring wrong = L"not opened";
        int logRows = -1;
        open([&](ScriptedConvProg& d) {
            CRect shown;
            d.GetWindowRect(&shown);
            wrong = storedplacement::Check(c, shown, storedplacement::WorkAreaOf(d.m_hWnd), limits);
            logRows = d.m_listLog.GetCountPerPage();
        });
        EXPECT_EQ(wrong, L"") << c.name;
        EXPECT_GE(logRows, 1) << c.name << ": no row of the log in view";
    }
    storedplacement::ForgetDialogPlacement(kEntry);
}

TEST_F(ConvProgHandlers, LogNumberingGoesOnOverClearAndRuns)
{
    std::vector<std::wstring> numbers;
    auto lastNumber = [](ScriptedConvProg& d) {
        const int n = d.m_listLog.GetItemCount();
        return n ? std::wstring(d.m_listLog.GetItemText(n - 1, 1).GetString()) : std::wstring();
    };
    int rowsAfterClear = -1;
    {
        ScriptedConvProg dlg;
        dlg.m_nMode = CONV_MODE_SPLIT;
        dlg.onInit = [&] {
            dlg.AddLogLine(L"one", LOG_INFO);
            numbers.push_back(lastNumber(dlg));
            dlg.Click(IDC_CLEAR_LOG);
            rowsAfterClear = dlg.m_listLog.GetItemCount();
            dlg.AddLogLine(L"two", LOG_ERROR);
            numbers.push_back(lastNumber(dlg));
            dlg.m_bRunning = FALSE;
        };
        dlg.After(10, [&] { dlg.Click(IDCANCEL); });
        dlg.DoModal();
    }
    {
        ScriptedConvProg dlg;
        dlg.m_nMode = CONV_MODE_SPLIT;
        dlg.onInit = [&] {
            dlg.AddLogLine(L"three", LOG_INFO);
            numbers.push_back(lastNumber(dlg));
            dlg.m_bRunning = FALSE;
        };
        dlg.After(10, [&] { dlg.Click(IDCANCEL); });
        dlg.DoModal();
    }
    ASSERT_EQ(3u, numbers.size());
    EXPECT_EQ(0, rowsAfterClear);
    const int first = std::stoi(numbers[0]);
    EXPECT_EQ(std::to_wstring(first + 1), std::to_wstring(std::stoi(numbers[1])));
    EXPECT_EQ(std::to_wstring(first + 2), std::to_wstring(std::stoi(numbers[2])));
    EXPECT_EQ(L' ', numbers[0].back());
    EXPECT_GE(numbers[0].size(), 4u);
}

TEST_F(ConvProgHandlers, LogRowsAreStripedAndColouredBySeverity)
{
    ScriptedConvProg dlg;
    dlg.m_nMode = CONV_MODE_SPLIT;
    struct Drawn {
        LRESULT result;
        COLORREF text, back;
    };
    std::vector<Drawn> drawn;
    dlg.onInit = [&] {
        dlg.m_bRunning = FALSE;
        auto draw = [&](DWORD stage, DWORD_PTR row, LPARAM severity) {
            NMLVCUSTOMDRAW cd = {};
            cd.nmcd.hdr.hwndFrom = dlg.m_listLog.GetSafeHwnd();
            cd.nmcd.hdr.idFrom = IDC_LOG_LIST;
            cd.nmcd.hdr.code = NM_CUSTOMDRAW;
            cd.nmcd.dwDrawStage = stage;
            cd.nmcd.dwItemSpec = row;
            cd.nmcd.lItemlParam = severity;
            cd.clrText = RGB(1, 2, 3);
            cd.clrTextBk = RGB(4, 5, 6);
            const LRESULT r = dlg.SendMessage(WM_NOTIFY, IDC_LOG_LIST, LPARAM(&cd));
            drawn.push_back({r, cd.clrText, cd.clrTextBk});
        };
        draw(CDDS_PREPAINT, 0, 0);
        draw(CDDS_ITEMPREPAINT, 0, 0);
        draw(CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0, LOG_INFO);
        draw(CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1, LOG_ERROR);
    };
    dlg.After(10, [&] { dlg.Click(IDCANCEL); });
    dlg.DoModal();
    ASSERT_EQ(4u, drawn.size());
    EXPECT_EQ(CDRF_NOTIFYITEMDRAW, drawn[0].result);
    EXPECT_EQ(CDRF_NOTIFYSUBITEMDRAW, drawn[1].result);
    EXPECT_EQ(CDRF_DODEFAULT, drawn[2].result);
    EXPECT_EQ(RGB(0, 0, 255), drawn[2].text);
    EXPECT_EQ(RGB(255, 255, 255), drawn[2].back);
    EXPECT_EQ(RGB(255, 0, 0), drawn[3].text);
    EXPECT_EQ(RGB(243, 245, 252), drawn[3].back);
}

}  // namespace
