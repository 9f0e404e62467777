// Development driver: opens the progress dialog on a split of a generated MP3 and saves two
// screenshots of it, one mid-run and one finished, as BMP files.
//
//   ProgressDemo.exe [folder] [--stay]
//
// folder: where the source, the pieces and the screenshots go (default: the temporary folder).
// --stay: leave the finished dialog open instead of closing it after the second screenshot.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <mpg123.h>

#include <string>
#include <vector>

#include "ConvProg.h"
#include "EngineSetup.h"
#include "Settings.h"
#include "Screenshot.h"
#include "TestAudio.h"

namespace {

const UINT_PTR kShotTimer = 99;


class DemoConvProg : public CConvProg {
public:
    std::wstring folder;
    bool stay = false;

protected:
    BOOL OnInitDialog() override
    {
        const BOOL r = CConvProg::OnInitDialog();
        SetWindowPos(nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetTimer(kShotTimer, 50, nullptr);
        return r;
    }
    void OpenFolder(const CString&) override {}

    afx_msg void OnTimer(UINT_PTR id)
    {
        if (id != kShotTimer) {
            CConvProg::OnTimer(id);
            return;
        }
        CString text;
        GetDlgItemText(IDC_TASK_PERCENT, text);
        const double percent = _wtof(text);
        if (!m_midShot && m_bRunning && percent >= 40.0 && percent < 90.0) {
            m_midShot = true;
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            SaveWindowBitmap(m_hWnd, (folder + L"\\progress-midrun.bmp").c_str());
        }
        GetDlgItemText(IDCANCEL, text);
        if (!m_endShot && text == L"Finish") {
            m_endShot = true;
            m_finishedAt = GetTickCount();
        }
        // Give the finished state a moment to be painted, then take it.
        if (m_endShot && m_finishedAt && GetTickCount() - m_finishedAt > 1200) {
            m_finishedAt = 0;
            m_listLog.SetColumnWidth(3, LVSCW_AUTOSIZE);
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            SaveWindowBitmap(m_hWnd, (folder + L"\\progress-finished.bmp").c_str());
            if (!stay) PostMessage(WM_COMMAND, IDCANCEL, 0);
        }
    }
    DECLARE_MESSAGE_MAP()

private:
    bool m_midShot = false;
    bool m_endShot = false;
    DWORD m_finishedAt = 0;
};

BEGIN_MESSAGE_MAP(DemoConvProg, CConvProg)
    ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring folder;
    bool stay = false;
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"--stay")
            stay = true;
        else
            folder = argv[i];
    }
    LocalFree(argv);
    if (folder.empty()) folder = testaudio::TempDir(L"progress-demo");
    CreateDirectoryW(folder.c_str(), nullptr);

    InitEngineGlobals();

    // Twenty minutes of a stereo tone: long enough for a mid-run picture.
    const double seconds = 20 * 60;
    const std::wstring source = folder + L"\\Demo Song.mp3";
    if (!testaudio::WriteMp3(source, testaudio::Sine(44100, 2, size_t(seconds * 44100)), 128)) return 2;

    g_nSplitMode = 2;
    g_nSplitCount = 3;
    g_bSameAsSrc = 0;
    g_strDesDir = (folder + L"\\Pieces\\").c_str();

    DemoConvProg dlg;
    dlg.folder = folder;
    dlg.stay = stay;
    dlg.m_nMode = CONV_MODE_SPLIT;
    CConversionTask task;
    task.m_strSource = source.c_str();
    task.m_strOutput = g_strDesDir + L"Demo Song.mp3";
    task.m_nSrcRate = task.m_nOutRate = 44100;
    task.m_nSrcChannels = task.m_nOutChannels = 2;
    task.m_nOutputKind = OUTPUT_KIND_MP3;
    task.m_dRateRatio = 1.0;
    task.m_nTotalSamples = uint64_t(seconds * 44100) * 2;
    dlg.m_aTasks.Add(task);
    dlg.m_nRunTotalSamples = task.m_nTotalSamples;
    dlg.DoModal();

    mpg123_delete(reinterpret_cast<mpg123_handle*>(g_hDecoder));
    mpg123_exit();
    OleUninitialize();
    return 0;
}
