// Split, Cut Section and Join through the real main window: rows of generated MP3 files, the
// command as the menu sends it, the progress dialog run to its end, and every output file decoded
// again and counted.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <taglib/apetag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/id3v2header.h>
#include <taglib/apefooter.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppGlobals.h"
#include "ConvProg.h"
#include "FileProbe.h"
#include "MainDlgTestSupport.h"
#include "Settings.h"
#include "TestAudio.h"
#include "TestTags.h"

namespace {

using testaudio::Decoded;
using testaudio::Pcm;

// Drives every progress dialog that opens while it lives: when the run has finished (or failed,
// or takes too long) its log is kept and the dialog is closed, as the user would with "Finish".
class RunDriver {
public:
    explicit RunDriver(HWND mainWnd, DWORD timeoutMs = 120000) : m_main(mainWnd), m_timeout(timeoutMs)
    {
        s_active = this;
        m_timer = ::SetTimer(nullptr, 0, 30, &RunDriver::Tick);
    }
    ~RunDriver()
    {
        ::KillTimer(nullptr, m_timer);
        s_active = nullptr;
    }
    RunDriver(const RunDriver&) = delete;
    RunDriver& operator=(const RunDriver&) = delete;

    struct Run {
        std::vector<std::wstring> log;
        bool finished = false;       // reached "Finish"
        bool mainEnabled = false;    // the main window took input while the dialog was open
        std::wstring title;
    };
    std::vector<Run> runs;

    std::wstring Errors() const
    {
        std::wstring text;
        for (const Run& r : runs)
            for (const auto& l : r.log) text += l + L"\n";
        return text;
    }

private:
    static std::vector<std::wstring> ReadLog(HWND dlg)
    {
        std::vector<std::wstring> lines;
        HWND list = ::GetDlgItem(dlg, IDC_LOG_LIST);
        const int n = ListView_GetItemCount(list);
        for (int i = 0; i < n; ++i) {
            wchar_t buf[1024] = L"";
            ListView_GetItemText(list, i, 3, buf, 1024);
            lines.push_back(buf);
        }
        return lines;
    }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        RunDriver* self = s_active;
        CConvRunState* state = g_pConvProg;
        if (!self || !state) return;
        HWND dlg = state->m_hReportWnd;
        if (!dlg || !::IsWindow(dlg) || dlg == self->m_closed) return;
        if (dlg != self->m_current) {
            self->m_current = dlg;
            self->m_start = ::GetTickCount();
            self->m_mainEnabled = ::IsWindowEnabled(self->m_main) != FALSE;
        }
        self->m_mainEnabled = self->m_mainEnabled || ::IsWindowEnabled(self->m_main);
        wchar_t button[64] = L"";
        ::GetDlgItemTextW(dlg, IDCANCEL, button, 64);
        const bool finished = wcscmp(button, L"Finish") == 0;
        const std::vector<std::wstring> log = ReadLog(dlg);
        bool failed = false;
        for (const auto& l : log)
            failed = failed || l == L"Cutting status: ERROR." || l == L"Joining status: ERROR." ||
                     l.rfind(L"Fail to create folder", 0) == 0;
        const bool late = ::GetTickCount() - self->m_start > self->m_timeout;
        if (!finished && !failed && !late) return;

        Run run;
        run.log = log;
        run.finished = finished;
        run.mainEnabled = self->m_mainEnabled;
        wchar_t title[256] = L"";
        ::GetWindowTextW(dlg, title, 256);
        run.title = title;
        self->runs.push_back(run);
        self->m_closed = dlg;
        state->Stop();  // a late run is stopped; a finished one is over already
        ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(::GetDlgItem(dlg, IDCANCEL)));
    }

    static RunDriver* s_active;
    HWND m_main;
    DWORD m_timeout;
    UINT_PTR m_timer = 0;
    HWND m_current = nullptr, m_closed = nullptr;
    DWORD m_start = 0;
    bool m_mainEnabled = false;
};
RunDriver* RunDriver::s_active = nullptr;

size_t DecodedSamples(const std::wstring& path)
{
    Decoded d;
    if (!testaudio::DecodeMp3(path, &d)) return size_t(-1);
    return d.samples.size();
}

bool FileExists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> Mp3Files(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + L"\\*.mp3").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(fd.cFileName);
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

void EmptyFolder(const std::wstring& folder)
{
    for (const auto& name : Mp3Files(folder)) ::DeleteFileW((folder + L"\\" + name).c_str());
}

// One generated source file and what the loader would know of it.
struct Source {
    std::wstring folder;  // with a trailing backslash
    std::wstring name;
    Pcm pcm;
    std::wstring Path() const { return folder + name; }
};

const wchar_t kTitle[] = L"Title \u266B";

// Writes the file with an ID3v2 and an APE tag, as a tagged download would come.
Source MakeSource(const std::wstring& folder, const std::wstring& name, const Pcm& pcm)
{
    Source s{folder, name, pcm};
    EXPECT_TRUE(testaudio::WriteMp3(s.Path(), pcm)) << testaudio::ToUtf8(s.Path());
    TagLib::MPEG::File file(s.Path().c_str());
    for (TagLib::Tag* tag : {static_cast<TagLib::Tag*>(file.ID3v2Tag(true)), static_cast<TagLib::Tag*>(file.APETag(true))}) {
        tag->setTitle(kTitle);
        tag->setArtist(L"Artist");
        tag->setAlbum(L"Album");
        tag->setTrack(7);
    }
    EXPECT_TRUE(file.save(TagLib::MPEG::File::ID3v2 | TagLib::MPEG::File::APE));
    return s;
}

// Bytes of the tags in an MP3 file (ID3v2 at the front, APEv2 and ID3v1 at the end).
uint64_t TagBytes(const std::wstring& path)
{
    TagLib::MPEG::File file(path.c_str());
    uint64_t bytes = 0;
    if (file.hasID3v2Tag()) bytes += file.ID3v2Tag()->header()->completeTagSize();
    if (file.hasAPETag()) bytes += file.APETag()->footer()->completeTagSize();
    if (file.hasID3v1Tag()) bytes += 128;
    return bytes;
}

class ConvertCommands : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_session.Open());
        // The application object names the main dialog as its main window; a run's dialog, which
        // has no parent, takes its owner from there.
        AfxGetApp()->m_pMainWnd = &m_session.Dlg();
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        m_dir = testaudio::TempDir(L"convert-" + std::wstring(test.begin(), test.end()));
        m_out = m_dir + L"\\out";
        ::CreateDirectoryW(m_out.c_str(), nullptr);
        EmptyFolder(m_out);
        g_bSameAsSrc = 0;
        g_strDesDir = (m_out + L"\\").c_str();
        g_strDesDir2 = (m_out + L"\\").c_str();
        g_nJoinLoc = 1;
        g_strJoinName = L"Untitled";
        g_nSplitMode = 0;
        g_nSplitLength = 60;
        g_nLameChannel = 0;
        g_nFreq = 0;
        g_nLameBits = 11;
        m_savedSection = CORVADlg::s_pfnChooseSection;
        m_savedJoinOutput = CORVADlg::s_pfnChooseJoinOutput;
    }
    void TearDown() override
    {
        CORVADlg::s_pfnChooseSection = m_savedSection;
        CORVADlg::s_pfnChooseJoinOutput = m_savedJoinOutput;
        if (AfxGetApp()->m_pMainWnd == &m_session.Dlg()) AfxGetApp()->m_pMainWnd = nullptr;
        m_session.Close();
    }

    CReportCtrl& List() { return m_session.Dlg().m_wndList; }

    // A row as the loader prepares it from the file, added the way the loader adds it. `dead`
    // marks it as a file that could not be read; `samples` is the length the row must show,
    // when it is not the source's own.
    int AddRow(const Source& s, bool dead = false, size_t samples = 0)
    {
        CFileRow row;
        WIN32_FILE_ATTRIBUTE_DATA fa = {};
        EXPECT_TRUE(::GetFileAttributesExW(s.Path().c_str(), GetFileExInfoStandard, &fa));
        const CString path = s.Path().c_str();
        FillFileFacts(row, path, (ULONGLONG(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow, fa.ftLastWriteTime, 2);
        ReadStreamInfo(path, row, g_hProbe);
        EXPECT_FALSE(row.pRecord->m_bDead) << testaudio::ToUtf8(s.Path());
        EXPECT_EQ(samples ? samples : s.pcm.samples.size(), row.pRecord->m_nTotalSamples) << testaudio::ToUtf8(s.Path());
        EXPECT_EQ(TAG_ID3V2 | TAG_APE, row.pRecord->m_byTagKinds);
        if (dead) row.pRecord->m_bDead = TRUE;
        const int index = m_session.Dlg().AppendFileRow(row);
        EXPECT_GE(index, 0);
        return index;
    }
    void Select(std::initializer_list<int> rows)
    {
        for (int i = 0; i < List().GetItemCount(); ++i) List().SetItemState(i, 0, LVIS_SELECTED);
        for (int i : rows) List().SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    }
    // A real click on a row's name, with modifier keys held (VK_CONTROL, VK_SHIFT) around it.
    void ClickRow(int row, std::initializer_list<WORD> modifiers = {})
    {
        HWND list = m_session.List();
        RECT cell = {};
        ListView_GetItemRect(list, row, &cell, LVIR_LABEL);
        POINT p = {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
        ::ClientToScreen(list, &p);
        ::SetCursorPos(p.x, p.y);
        MainDlgSession::Pump(20);
        std::vector<INPUT> inputs;
        for (DWORD flag : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
            INPUT in = {};
            in.type = INPUT_MOUSE;
            in.mi.dwFlags = flag;
            inputs.push_back(in);
        }
        MainDlgSession::SendWithModifiers(inputs, modifiers);
    }
    std::vector<int> SelectedRows()
    {
        std::vector<int> rows;
        for (int i = 0; i < List().GetItemCount(); ++i)
            if (List().GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) rows.push_back(i);
        return rows;
    }
    std::vector<RunDriver::Run> Run(UINT command)
    {
        RunDriver driver(m_session.Hwnd());
        m_session.SendCommand(command);
        for (const auto& r : driver.runs) EXPECT_TRUE(r.finished) << testaudio::ToUtf8(driver.Errors());
        return driver.runs;
    }
    std::wstring Piece(const std::wstring& base, int n) const
    {
        return m_out + L"\\" + base + L"  Section " + std::to_wstring(n) + L".mp3";
    }
    // Interleaved samples of each "<base>  Section n.mp3" in order.
    std::vector<size_t> Pieces(const std::wstring& base) const
    {
        std::vector<size_t> counts;
        for (int n = 1; FileExists(Piece(base, n)); ++n) counts.push_back(DecodedSamples(Piece(base, n)));
        return counts;
    }
    static void ExpectRowTags(const std::wstring& path)
    {
        TagLib::MPEG::File file(path.c_str());
        ASSERT_TRUE(file.isValid()) << testaudio::ToUtf8(path);
        EXPECT_FALSE(file.hasID3v1Tag());
        ASSERT_TRUE(file.hasID3v2Tag()) << testaudio::ToUtf8(path);
        ASSERT_TRUE(file.hasAPETag()) << testaudio::ToUtf8(path);
        EXPECT_EQ(std::wstring(kTitle), file.ID3v2Tag()->title().toWString());
        EXPECT_EQ(std::wstring(L"Artist"), file.ID3v2Tag()->artist().toWString());
        EXPECT_EQ(std::wstring(kTitle), file.APETag()->title().toWString());
        EXPECT_EQ(7u, file.APETag()->track());
    }

    MainDlgSession m_session;
    std::wstring m_dir, m_out;

private:
    BOOL (*m_savedSection)(CWnd*, UINT, const CString&, UINT*, UINT*) = nullptr;
    BOOL (*m_savedJoinOutput)(CWnd*, CString*) = nullptr;
};

TEST_F(ConvertCommands, SplitPiecesHoldTheirSamples)
{
    const std::wstring in = m_dir + L"\\";
    // A marker at 60 s shows where the cut starts.
    const Source s150 = MakeSource(in, L"Long.Set.MP3", testaudio::Bursts(44100, 2, 44100 * 150, {44100 * 60}));
    const Source s120 = MakeSource(in, L"Even", testaudio::Sine(44100, 2, 44100 * 120));
    const Source count = MakeSource(in, L"count.mp3", testaudio::Sine(44100, 2, 500000));
    const Source size = MakeSource(in, L"size.mp3", testaudio::Sine(44100, 2, 44100 * 60));
    // An output folder kept without its trailing backslash (an edited settings file) still gets the
    // pieces inside it.
    g_strDesDir = m_out.c_str();

    struct Case {
        const char* name;
        const Source* source;
        short mode, freq, channel, count;
        double sizeMB;
        std::wstring base;
        std::vector<size_t> pieces;  // interleaved samples; empty: checked below
    };
    const Case cases[] = {
        {"by length", &s150, 0, 0, 0, 2, 1.0, L"Long.Set", {5292000, 5292000, 2646000}},
        {"ends exactly", &s120, 0, 0, 0, 2, 1.0, L"Even", {5292000, 5292000}},
        {"by count", &count, 2, 0, 0, 3, 1.0, L"count", {333334, 333334, 333332}},
        {"with resampling", &s150, 0, 5, 1, 2, 1.0, L"Long.Set", {}},
        {"by size", &size, 1, 0, 0, 2, 0.25, L"size", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (List().GetItemCount()) List().DeleteItemEx(0, FALSE);
        EmptyFolder(m_out);
        AddRow(*c.source);
        g_nSplitMode = c.mode;
        g_nFreq = c.freq;
        g_nLameChannel = c.channel;
        g_nSplitCount = c.count;
        g_dSplitSize = c.sizeMB;
        const auto runs = Run(ID_SPLIT);
        ASSERT_EQ(1u, runs.size());
        EXPECT_FALSE(runs[0].mainEnabled) << "the main window stays disabled while a run is open";
        EXPECT_TRUE(::IsWindowEnabled(m_session.Hwnd())) << "and takes input again afterwards";

        const std::vector<size_t> got = Pieces(c.base);
        if (!c.pieces.empty()) {
            EXPECT_EQ(c.pieces, got);
        } else if (c.mode == 0) {
            // 22050 Hz mono: whole pieces hold 60 s exactly, the rest the other 30 s.
            ASSERT_EQ(3u, got.size());
            EXPECT_EQ(1323000u, got[0]);
            EXPECT_EQ(1323000u, got[1]);
            EXPECT_NEAR(661500.0, double(got[2]), 2.0);
            Decoded d;
            ASSERT_TRUE(testaudio::DecodeMp3(Piece(c.base, 1), &d));
            EXPECT_EQ(22050, d.rate);
            EXPECT_EQ(1, d.channels);
        } else {
            // Each piece but the last stops with the encoder chunk that takes its audio to 262144
            // bytes (one frame of at most 418 bytes at 128 kbit/s and 44100 Hz), and the
            // encoder's flush at the end of the piece adds its last two frames; the tags come on
            // top of that.
            const uint64_t kLimit = 262144, kFrame = 418;
            ASSERT_EQ(4u, got.size());  // 60 s at 128 kbit/s is 960000 bytes
            size_t total = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                WIN32_FILE_ATTRIBUTE_DATA fa;
                ASSERT_TRUE(::GetFileAttributesExW(Piece(c.base, int(i + 1)).c_str(), GetFileExInfoStandard, &fa));
                if (i + 1 < got.size()) {
                    const uint64_t audio = fa.nFileSizeLow - TagBytes(Piece(c.base, int(i + 1)));
                    EXPECT_GE(audio, kLimit) << i;
                    EXPECT_LT(audio, kLimit + 3 * kFrame) << i;
                }
                total += got[i];
            }
            EXPECT_EQ(c.source->pcm.samples.size(), total);
        }
        for (size_t i = 0; i < got.size(); ++i) ExpectRowTags(Piece(c.base, int(i + 1)));
    }
}

// Two tagged MP3 files joined end to end, as "copy /b a.mp3+b.mp3" makes them: the first part's
// info frame announces that part alone, yet the row shows the whole length, and a split into two
// pieces cuts the whole file in half, losing nothing.
TEST_F(ConvertCommands, SplitByCountOfJoinedFilesCutsTheWholeFile)
{
    const std::wstring in = m_dir + L"\\";
    const Source a = MakeSource(in, L"a.mp3", testaudio::Sine(44100, 2, 44100 * 4));
    const Source b = MakeSource(in, L"b.mp3", testaudio::Sine(44100, 2, 44100 * 3, 660.0));
    const Source joined{in, L"joined.mp3", {}};
    testaudio::WriteFileBytes(joined.Path(),
                              testaudio::Concat(testaudio::ReadFileBytes(a.Path()), testaudio::ReadFileBytes(b.Path())));
    const size_t whole = DecodedSamples(joined.Path());
    ASSERT_GT(whole, a.pcm.samples.size() + b.pcm.samples.size() - 1);
    AddRow(joined, false, whole);
    g_nSplitMode = 2;
    g_nSplitCount = 2;
    ASSERT_EQ(1u, Run(ID_SPLIT).size());
    // A piece of a split by count: the whole over the count and one more sample, in whole frames.
    const size_t half = (whole / 2 + 2) / 2 * 2;
    EXPECT_EQ((std::vector<size_t>{half, whole - half}), Pieces(L"joined"));
}

// Drives every cut-section dialog that opens while it lives, as the user would: `script` gets the
// dialog once it is up (its step and Set buttons, then OK or Cancel).
class SectionDriver {
public:
    explicit SectionDriver(std::function<void(HWND)> script) : m_script(std::move(script))
    {
        s_active = this;
        m_timer = ::SetTimer(nullptr, 0, 30, &SectionDriver::Tick);
    }
    ~SectionDriver()
    {
        ::KillTimer(nullptr, m_timer);
        s_active = nullptr;
    }
    SectionDriver(const SectionDriver&) = delete;
    SectionDriver& operator=(const SectionDriver&) = delete;

    std::vector<std::wstring> titles;  // of each dialog that opened

    static void Click(HWND dlg, int id, int times = 1)
    {
        for (int i = 0; i < times; ++i) ::SendMessageW(::GetDlgItem(dlg, id), BM_CLICK, 0, 0);
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        SectionDriver* self = s_active;
        HWND dlg = ::GetActiveWindow();
        if (!self || !dlg || dlg == self->m_done || !::GetDlgItem(dlg, IDC_SEC_SET_START)) return;
        self->m_done = dlg;
        wchar_t title[512] = L"";
        ::GetWindowTextW(dlg, title, 512);
        self->titles.push_back(title);
        self->m_script(dlg);
    }

    static SectionDriver* s_active;
    std::function<void(HWND)> m_script;
    UINT_PTR m_timer = 0;
    HWND m_done = nullptr;
};
SectionDriver* SectionDriver::s_active = nullptr;

// The section is marked in the real cut-section dialog (no stand-in for it): its start and end
// reach the command, which cuts that section out of the selected row's file.
TEST_F(ConvertCommands, CutSectionKeepsTheChosenSeconds)
{
    const std::wstring in = m_dir + L"\\";
    const Source src = MakeSource(in, L"cut.mp3", testaudio::Bursts(44100, 2, 44100 * 150, {44100 * 60}));
    const Source other = MakeSource(in, L"other.mp3", testaudio::Sine(44100, 2, 44100));
    AddRow(other);
    AddRow(src);

    // 00:01:00 to 00:01:30 with the step buttons, then OK.
    SectionDriver driver([](HWND dlg) {
        SectionDriver::Click(dlg, IDC_SEC_PLUS_MIN);
        SectionDriver::Click(dlg, IDC_SEC_SET_START);
        SectionDriver::Click(dlg, IDC_SEC_PLUS_SEC, 30);
        SectionDriver::Click(dlg, IDC_SEC_SET_END);
        SectionDriver::Click(dlg, IDOK);
    });

    // Not exactly one row selected: the user is told, nothing is asked.
    for (auto rows : {std::vector<int>{}, std::vector<int>{0, 1}}) {
        Select(std::initializer_list<int>());
        for (int i : rows) List().SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        m_session.messageBoxes.clear();
        EXPECT_TRUE(Run(ID_CUT_SECTION).empty());
        ASSERT_EQ(1u, m_session.messageBoxes.size());
        EXPECT_NE(std::wstring::npos, m_session.messageBoxes[0].find(L"|Please select ONE file!"));
    }
    EXPECT_TRUE(driver.titles.empty());

    Select({1});
    const auto runs = Run(ID_CUT_SECTION);
    ASSERT_EQ(1u, runs.size());
    ASSERT_EQ(1u, driver.titles.size());
    EXPECT_EQ(L"Select Cutting Section:  " + src.Path() + L"    Length: 00:02:30", driver.titles[0]);
    EXPECT_EQ(std::vector<std::wstring>{L"cut  Section 1.mp3"}, Mp3Files(m_out)) << "one piece, of the selected row only";

    Decoded d;
    ASSERT_TRUE(testaudio::DecodeMp3(Piece(L"cut", 1), &d));
    EXPECT_EQ(2646000u, d.samples.size()) << "30 s";
    size_t onset = d.Frames();
    for (size_t f = 0; f < d.Frames(); ++f)
        if (std::abs(double(d.samples[2 * f])) > 0.3 * 2147483648.0) {
            onset = f;
            break;
        }
    EXPECT_LT(onset, 100u) << "the piece starts at the marker";
    ExpectRowTags(Piece(L"cut", 1));
}

// A 40 s part at 44.1 kHz joined with a 30 s part at 48 kHz: the slider runs over the whole 70 s
// in the first part's rate, and the section from 00:50 holds the audio that plays from there. The
// 48 kHz frames are shorter than those before them, and a seek that took every frame for one of
// the first part's began the section 0.83 s early.
TEST_F(ConvertCommands, CutSectionOfAFileWhoseRateChangesHoldsTheChosenSeconds)
{
    const std::wstring in = m_dir + L"\\";
    const Source a = MakeSource(in, L"a.mp3", testaudio::Bursts(44100, 2, 44100 * 40, {44100 * 20}));
    // Markers at 00:52 and 00:58 of the whole: 2 s and 8 s into the section.
    const Source b = MakeSource(in, L"b.mp3", testaudio::Bursts(48000, 2, 48000 * 30, {48000 * 12, 48000 * 18}));
    const Source joined{in, L"joined.mp3", {}};
    testaudio::WriteFileBytes(joined.Path(),
                              testaudio::Concat(testaudio::ReadFileBytes(a.Path()), testaudio::ReadFileBytes(b.Path())));
    Decoded whole;
    ASSERT_TRUE(testaudio::DecodeMp3As(joined.Path(), 44100, 2, &whole));
    AddRow(joined, false, whole.samples.size());
    Select({0});

    SectionDriver driver([](HWND dlg) {
        SectionDriver::Click(dlg, IDC_SEC_PLUS_MIN);
        SectionDriver::Click(dlg, IDC_SEC_MINUS_SEC, 10);
        SectionDriver::Click(dlg, IDC_SEC_SET_START);
        SectionDriver::Click(dlg, IDC_SEC_PLUS_SEC, 10);
        SectionDriver::Click(dlg, IDC_SEC_SET_END);
        SectionDriver::Click(dlg, IDOK);
    });
    ASSERT_EQ(1u, Run(ID_CUT_SECTION).size());
    ASSERT_EQ(1u, driver.titles.size());
    EXPECT_EQ(L"Select Cutting Section:  " + joined.Path() + L"    Length: 00:01:10", driver.titles[0]);

    // Where the markers begin, in seconds: in the whole as libmpg123 decodes it (the second
    // part's delay and info frame come before its audio), and in the piece.
    const auto onsets = [](const Decoded& d) {
        std::vector<double> at;
        for (size_t f = 0; f < d.Frames(); ++f)
            if (std::abs(double(d.samples[2 * f])) > 0.3 * 2147483648.0 && (at.empty() || f > at.back() * 44100 + 4410))
                at.push_back(double(f) / 44100);
        return at;
    };
    const std::vector<double> markers = onsets(whole);
    ASSERT_EQ(3u, markers.size());
    Decoded d;
    ASSERT_TRUE(testaudio::DecodeMp3(Piece(L"joined", 1), &d));
    EXPECT_EQ(882000u, d.samples.size()) << "10 s";
    const std::vector<double> got = onsets(d);
    ASSERT_EQ(2u, got.size());
    EXPECT_NEAR(got[0], markers[1] - 50, 0.002) << "the marker at 00:52";
    EXPECT_NEAR(got[1], markers[2] - 50, 0.002) << "the marker at 00:58";
}

TEST_F(ConvertCommands, CutSectionCancelledInTheDialogCutsNothing)
{
    const std::wstring in = m_dir + L"\\";
    AddRow(MakeSource(in, L"cut.mp3", testaudio::Sine(44100, 2, 44100 * 5)));
    Select({0});
    SectionDriver driver([](HWND dlg) {
        SectionDriver::Click(dlg, IDC_SEC_PLUS_SEC);
        SectionDriver::Click(dlg, IDC_SEC_SET_START);
        SectionDriver::Click(dlg, IDCANCEL);
    });
    EXPECT_TRUE(Run(ID_CUT_SECTION).empty());
    EXPECT_EQ(1u, driver.titles.size());
    EXPECT_TRUE(Mp3Files(m_out).empty());
    EXPECT_TRUE(m_session.messageBoxes.empty());
}

TEST_F(ConvertCommands, JoinSumsItsInputsInTheOutputFormat)
{
    const std::wstring in = m_dir + L"\\";
    const Source a = MakeSource(in, L"a.mp3", testaudio::Sine(44100, 2, 441000, 440.0));
    const Source b = MakeSource(in, L"b.mp3", testaudio::Sine(22050, 1, 220500, 660.0));
    AddRow(a);
    AddRow(b);
    const auto runs = Run(ID_JOIN);
    ASSERT_EQ(1u, runs.size());
    EXPECT_FALSE(runs[0].mainEnabled);
    EXPECT_EQ(std::vector<std::wstring>{L"Untitled.mp3"}, Mp3Files(m_out));
    Decoded d;
    ASSERT_TRUE(testaudio::DecodeMp3(m_out + L"\\Untitled.mp3", &d));
    EXPECT_EQ(44100, d.rate);
    EXPECT_EQ(2, d.channels);
    // The first input passes unchanged; the second, through the rate and channel conversion,
    // comes out at exactly twice its frames, each in both channels.
    EXPECT_NEAR(882000.0 * 2, double(d.samples.size()), 2.0);
    TagLib::MPEG::File file((m_out + L"\\Untitled.mp3").c_str());
    EXPECT_FALSE(file.hasID3v1Tag() || file.hasID3v2Tag() || file.hasAPETag()) << "a join carries no tags";
}

TEST_F(ConvertCommands, JoinTwiceTakesTheNextFreeName)
{
    const std::wstring in = m_dir + L"\\";
    const Source a = MakeSource(in, L"a.mp3", testaudio::Sine(44100, 2, 44100 * 5));
    const Source b = MakeSource(in, L"b.mp3", testaudio::Sine(44100, 2, 44100 * 5, 660.0));
    AddRow(a);
    AddRow(b);
    ASSERT_EQ(1u, Run(ID_JOIN).size());
    ASSERT_EQ(1u, Run(ID_JOIN).size());
    EXPECT_EQ((std::vector<std::wstring>{L"Untitled (2).mp3", L"Untitled.mp3"}), Mp3Files(m_out));
    for (const wchar_t* name : {L"Untitled.mp3", L"Untitled (2).mp3"})
        EXPECT_EQ(441000u * 2, DecodedSamples(m_out + L"\\" + name)) << testaudio::ToUtf8(name);
}

TEST_F(ConvertCommands, JoinRefusals)
{
    const std::wstring in = m_dir + L"\\";
    const Source a = MakeSource(in, L"A rather long name.mp3", testaudio::Sine(44100, 2, 44100));
    const Source gone = MakeSource(in, L"gone.mp3", testaudio::Sine(44100, 2, 44100));
    AddRow(a);
    AddRow(gone, true);

    // One live row and one that can't be read: not enough for a join.
    m_session.messageBoxes.clear();
    EXPECT_TRUE(Run(ID_JOIN).empty());
    EXPECT_EQ(std::vector<std::wstring>{L"Not Enough Files|At Lease 2 Files are Required to Perform a Joining Task!"},
              m_session.messageBoxes);

    const Source b = MakeSource(in, L"b.mp3", testaudio::Sine(44100, 2, 44100));
    AddRow(b);
    WIN32_FILE_ATTRIBUTE_DATA before;
    ASSERT_TRUE(::GetFileAttributesExW(a.Path().c_str(), GetFileExInfoStandard, &before));

    // The save dialog's answer names an input in another spelling: refused, the input untouched.
    g_nJoinLoc = 0;
    static std::wstring s_answer;
    wchar_t shortPath[MAX_PATH] = L"";
    if (!::GetShortPathNameW(a.Path().c_str(), shortPath, MAX_PATH)) wcscpy(shortPath, a.Path().c_str());
    s_answer = shortPath;
    for (auto& ch : s_answer) ch = wchar_t(towupper(ch));
    CORVADlg::s_pfnChooseJoinOutput = [](CWnd*, CString* path) -> BOOL {
        *path = s_answer.c_str();
        return TRUE;
    };
    m_session.messageBoxes.clear();
    EXPECT_TRUE(Run(ID_JOIN).empty());
    ASSERT_EQ(1u, m_session.messageBoxes.size());
    EXPECT_EQ(0u, m_session.messageBoxes[0].find(L"Error!|")) << testaudio::ToUtf8(m_session.messageBoxes[0]);
    WIN32_FILE_ATTRIBUTE_DATA after;
    ASSERT_TRUE(::GetFileAttributesExW(a.Path().c_str(), GetFileExInfoStandard, &after));
    EXPECT_EQ(before.nFileSizeLow, after.nFileSizeLow);
    EXPECT_EQ(0, ::CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime));
    EXPECT_EQ(a.pcm.samples.size(), DecodedSamples(a.Path()));

    // The save dialog cancelled: nothing runs, nothing is said.
    CORVADlg::s_pfnChooseJoinOutput = [](CWnd*, CString*) -> BOOL { return FALSE; };
    m_session.messageBoxes.clear();
    EXPECT_TRUE(Run(ID_JOIN).empty());
    EXPECT_TRUE(m_session.messageBoxes.empty());

    // A device chosen in the save dialog is refused as well.
    s_answer = m_out + L"\\CON.mp3";
    CORVADlg::s_pfnChooseJoinOutput = [](CWnd*, CString* path) -> BOOL {
        *path = s_answer.c_str();
        return TRUE;
    };
    m_session.messageBoxes.clear();
    EXPECT_TRUE(Run(ID_JOIN).empty());
    ASSERT_EQ(1u, m_session.messageBoxes.size());
    EXPECT_EQ(0u, m_session.messageBoxes[0].find(L"Error!|"));

    // A configured name that names a device, or can't be a file name, is refused (in the words
    // that the options dialog uses for such a name).
    g_nJoinLoc = 1;
    for (const wchar_t* name : {L"NUL", L"con", L"a?b"}) {
        g_strJoinName = name;
        m_session.messageBoxes.clear();
        EXPECT_TRUE(Run(ID_JOIN).empty()) << testaudio::ToUtf8(name);
        ASSERT_EQ(1u, m_session.messageBoxes.size());
        EXPECT_EQ(std::wstring(L"Error!|\"") + name +
                      L"\" cannot be used as a file name. Please choose another name for the joined file.",
                  m_session.messageBoxes[0]);
    }
    EXPECT_TRUE(Mp3Files(m_out).empty());
}

TEST_F(ConvertCommands, DoubleClickSplitsOnlyWithASelection)
{
    const std::wstring in = m_dir + L"\\";
    AddRow(MakeSource(in, L"click.mp3", testaudio::Sine(44100, 2, 44100 * 2)));
    AddRow(MakeSource(in, L"other.mp3", testaudio::Sine(44100, 2, 44100 * 2)));
    Select({});
    HWND list = m_session.List();
    ::SetForegroundWindow(m_session.Hwnd());
    MainDlgSession::Pump(50);
    RECT client = {}, row = {};
    ::GetClientRect(list, &client);
    ListView_GetItemRect(list, 1, &row, LVIR_LABEL);
    ASSERT_GT(client.bottom, row.bottom + 40) << "room below the rows";

    // A real double click at a point of the list; answers how many runs it started.
    auto doubleClick = [&](POINT p) {
        ::ClientToScreen(list, &p);
        ::SetCursorPos(p.x, p.y);
        MainDlgSession::Pump(50);
        INPUT clicks[4] = {};
        for (int i = 0; i < 4; ++i) {
            clicks[i].type = INPUT_MOUSE;
            clicks[i].mi.dwFlags = (i % 2) ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
        }
        RunDriver driver(m_session.Hwnd());
        ::SendInput(4, clicks, sizeof(INPUT));
        MainDlgSession::PumpUntil([&] { return !driver.runs.empty(); }, 1500);
        MainDlgSession::Pump(100);
        return driver.runs.size();
    };

    // Below the rows: nothing gets selected, nothing runs.
    EXPECT_EQ(0u, doubleClick(POINT{(row.left + row.right) / 2, row.bottom + 30}));
    EXPECT_TRUE(Mp3Files(m_out).empty());

    // On the first row: it becomes the selection, and only it is split.
    ListView_GetItemRect(list, 0, &row, LVIR_LABEL);
    ::Sleep(600);  // not a continuation of the first double click
    EXPECT_EQ(1u, doubleClick(POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2}));
    EXPECT_EQ(std::vector<std::wstring>{L"click  Section 1.mp3"}, Mp3Files(m_out));
}

// Real clicks on the row that is already selected: a double click splits it, as on any other row,
// and opens no editor; a single click opens the rename editor only once the double-click time
// has passed without a second click.
TEST_F(ConvertCommands, DoubleClickOnTheSelectedRowSplitsAndASingleClickRenamesLater)
{
    const std::wstring in = m_dir + L"\\";
    AddRow(MakeSource(in, L"click.mp3", testaudio::Sine(44100, 2, 44100 * 2)));
    AddRow(MakeSource(in, L"other.mp3", testaudio::Sine(44100, 2, 44100 * 2)));
    HWND list = m_session.List();
    ::SetForegroundWindow(m_session.Hwnd());
    ::SetFocus(list);
    auto selectOnly = [&](int row) {
        Select({row});
        List().SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
        MainDlgSession::Pump(20);
    };
    // Clicks on the name of a row; `count` 2 is a double click.
    auto clickRow = [&](int row, int count) {
        RECT cell = {};
        ListView_GetItemRect(list, row, &cell, LVIR_LABEL);
        POINT p = {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
        ::ClientToScreen(list, &p);
        ::SetCursorPos(p.x, p.y);
        MainDlgSession::Pump(20);
        std::vector<INPUT> clicks(size_t(2 * count));
        for (size_t i = 0; i < clicks.size(); ++i) {
            clicks[i].type = INPUT_MOUSE;
            clicks[i].mi.dwFlags = (i % 2) ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
        }
        ::SendInput(UINT(clicks.size()), clicks.data(), sizeof(INPUT));
    };

    selectOnly(0);
    {
        RunDriver driver(m_session.Hwnd());
        clickRow(0, 2);
        ASSERT_TRUE(MainDlgSession::PumpUntil([&] { return !driver.runs.empty(); }, 10000)) << "the double click split nothing";
        EXPECT_TRUE(driver.runs[0].finished) << testaudio::ToUtf8(driver.Errors());
    }
    EXPECT_EQ(std::vector<std::wstring>{L"click  Section 1.mp3"}, Mp3Files(m_out)) << "the selected row only";
    EXPECT_FALSE(List().IsEditing());
    CEdit* editor = List().GetEditor();
    EXPECT_TRUE(!editor->GetSafeHwnd() || !::IsWindowVisible(editor->GetSafeHwnd()));

    // Another row (not a continuation of that double click), selected, clicked once.
    selectOnly(1);
    clickRow(1, 1);
    MainDlgSession::Pump(0);
    EXPECT_FALSE(List().IsEditing()) << "not before the double-click time";
    ASSERT_TRUE(MainDlgSession::PumpUntil([&] { return List().IsEditing() != FALSE; }, 5000));
    EXPECT_EQ(1, List().GetEditRow());
    EXPECT_EQ(::GetFocus(), List().GetEditor()->GetSafeHwnd());
    m_session.PressKey(VK_ESCAPE);
    EXPECT_FALSE(List().IsEditing());
    EXPECT_EQ(1u, Mp3Files(m_out).size()) << "a single click splits nothing";
}

// Rows selected with the mouse (a click, Ctrl+click, Shift+click): Split Selected splits those
// rows only, and Join Selected joins those rows only, in list order.
TEST_F(ConvertCommands, SplitSelectedAndJoinSelectedTakeTheRowsSelectedWithTheMouse)
{
    const std::wstring in = m_dir + L"\\";
    const Source a = MakeSource(in, L"a.mp3", testaudio::Sine(44100, 2, 44100 * 2));
    const Source b = MakeSource(in, L"b.mp3", testaudio::Sine(44100, 2, 44100 * 3, 660.0));
    const Source c = MakeSource(in, L"c.mp3", testaudio::Sine(44100, 2, 44100 * 4, 880.0));
    const Source d = MakeSource(in, L"d.mp3", testaudio::Sine(44100, 2, 44100 * 5, 990.0));
    for (const Source* s : {&a, &b, &c, &d}) AddRow(*s);
    Select({});
    ::SetForegroundWindow(m_session.Hwnd());
    ::SetFocus(m_session.List());

    ClickRow(0);
    ClickRow(2, {VK_CONTROL});
    ASSERT_EQ((std::vector<int>{0, 2}), SelectedRows());
    ASSERT_EQ(1u, Run(ID_SPLIT_SELECTED).size());
    EXPECT_EQ((std::vector<std::wstring>{L"a  Section 1.mp3", L"c  Section 1.mp3"}), Mp3Files(m_out));
    EXPECT_EQ(a.pcm.samples.size(), DecodedSamples(Piece(L"a", 1)));
    EXPECT_EQ(c.pcm.samples.size(), DecodedSamples(Piece(L"c", 1)));

    EmptyFolder(m_out);
    ClickRow(1);
    ClickRow(3, {VK_SHIFT});
    ASSERT_EQ((std::vector<int>{1, 2, 3}), SelectedRows());
    ClickRow(2, {VK_CONTROL});
    ASSERT_EQ((std::vector<int>{1, 3}), SelectedRows());
    ASSERT_EQ(1u, Run(ID_JOIN_SELECTED).size());
    EXPECT_EQ(std::vector<std::wstring>{L"Untitled.mp3"}, Mp3Files(m_out));
    Decoded joined;
    ASSERT_TRUE(testaudio::DecodeMp3(m_out + L"\\Untitled.mp3", &joined));
    ASSERT_EQ(b.pcm.samples.size() + d.pcm.samples.size(), joined.samples.size()) << "b and d only";
    // b (660 Hz) first, then d (990 Hz): count rising zero crossings in a second of each part.
    auto pitch = [&](size_t fromFrame) {
        size_t crossings = 0;
        for (size_t f = fromFrame + 1; f < fromFrame + 44100; ++f)
            if (joined.samples[2 * (f - 1)] < 0 && joined.samples[2 * f] >= 0) ++crossings;
        return crossings;
    };
    EXPECT_NEAR(660.0, double(pitch(44100)), 5.0);
    EXPECT_NEAR(990.0, double(pitch(44100 * 5)), 5.0);
}

// A row whose file could not be read is skipped by Split; the rows around it are split.
TEST_F(ConvertCommands, SplitSkipsADeadRow)
{
    const std::wstring in = m_dir + L"\\";
    AddRow(MakeSource(in, L"a.mp3", testaudio::Sine(44100, 2, 44100 * 2)));
    AddRow(MakeSource(in, L"dead.mp3", testaudio::Sine(44100, 2, 44100 * 2)), true);
    AddRow(MakeSource(in, L"c.mp3", testaudio::Sine(44100, 2, 44100 * 2)));
    const auto runs = Run(ID_SPLIT);
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ((std::vector<std::wstring>{L"a  Section 1.mp3", L"c  Section 1.mp3"}), Mp3Files(m_out));
    for (const auto& line : runs[0].log) EXPECT_EQ(std::wstring::npos, line.find(L"dead.mp3")) << testaudio::ToUtf8(line);
    EXPECT_EQ(3, List().GetItemCount()) << "the dead row's file exists: the row stays";
}

TEST_F(ConvertCommands, NothingStartsWhileBusyOrWithoutRows)
{
    // An empty list: Split and Split Selected start nothing and say nothing.
    m_session.messageBoxes.clear();
    EXPECT_TRUE(Run(ID_SPLIT).empty());
    EXPECT_TRUE(Run(ID_SPLIT_SELECTED).empty());
    EXPECT_TRUE(m_session.messageBoxes.empty());

    const std::wstring in = m_dir + L"\\";
    AddRow(MakeSource(in, L"a.mp3", testaudio::Sine(44100, 2, 44100)));
    AddRow(MakeSource(in, L"b.mp3", testaudio::Sine(44100, 2, 44100)));
    Select({});
    EXPECT_TRUE(Run(ID_SPLIT_SELECTED).empty()) << "no row selected";

    // A sort or a load going on: no command starts, none asks anything.
    Select({0});
    static int s_asked;
    s_asked = 0;
    CORVADlg::s_pfnChooseSection = [](CWnd*, UINT, const CString&, UINT*, UINT*) -> BOOL {
        ++s_asked;
        return FALSE;
    };
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which ? "loading" : "busy");
        (which ? m_session.Dlg().m_bLoading : g_bBusy) = TRUE;
        for (UINT id : {ID_SPLIT, ID_SPLIT_SELECTED, ID_CUT_SECTION, ID_JOIN, ID_JOIN_SELECTED})
            EXPECT_TRUE(Run(id).empty()) << id;
        (which ? m_session.Dlg().m_bLoading : g_bBusy) = FALSE;
    }
    EXPECT_EQ(0, s_asked);
    EXPECT_TRUE(m_session.messageBoxes.empty());
    EXPECT_TRUE(Mp3Files(m_out).empty());
}

}  // namespace
