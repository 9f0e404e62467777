// Split, Cut Section and Join: tasks built from the file list and the settings, run through the
// progress dialog.
#include "ORVADlg.h"

#include <afxdlgs.h>
#include <shlwapi.h>

#include <vector>

#include "AppGlobals.h"
#include "ConvProg.h"
#include "FileDialogs.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "TaskBuilder.h"
#if __has_include("Section.h")
#include "Section.h"
#endif

namespace {

BOOL ChooseSectionWithDialog(CWnd* owner, UINT seconds, const CString& path, UINT* start, UINT* end)
{
    (void)owner;
#if __has_include("Section.h")
    CSection dlg;
    dlg.m_nCutLength = seconds;
    dlg.m_strFilePath = path;
    if (dlg.DoModal() != IDOK) return FALSE;
    *start = dlg.m_nStart;
    *end = dlg.m_nStart + dlg.m_nCutLength;
    return TRUE;
#else
    (void)seconds;
    (void)path;
    (void)start;
    (void)end;
    return FALSE;
#endif
}

BOOL ChooseJoinOutputWithDialog(CWnd* owner, CString* path)
{
    const CString ext = L"mp3";
    const CString filter = L"MP3 Files (*." + ext + L")|*." + ext + L"||";
    CFileDialog dlg(FALSE, ext, nullptr, OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, filter, owner, 0, TRUE);
    if (!RunFileDialog(dlg)) return FALSE;
    *path = dlg.GetPathName();
    return TRUE;
}

// The rows a command works on, in list order: every row, or the selected ones, whose file could be
// read (a dead row has no stream facts to build from).
std::vector<RowFacts> LiveRows(const CReportCtrl& list, BOOL selectedOnly)
{
    std::vector<RowFacts> rows;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        if (selectedOnly && !(list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED)) continue;
        const CFileRecord* record = reinterpret_cast<const CFileRecord*>(list.GetItemUserData(i));
        if (!record || record->m_bDead) continue;
        rows.push_back({record, list.GetItemText(i, COL_NAME), list.GetItemText(i, COL_PATH)});
    }
    return rows;
}

}  // namespace

BOOL (*CORVADlg::s_pfnChooseSection)(CWnd*, UINT, const CString&, UINT*, UINT*) = ChooseSectionWithDialog;
BOOL (*CORVADlg::s_pfnChooseJoinOutput)(CWnd*, CString*) = ChooseJoinOutputWithDialog;

// A device name (CON, NUL, ...) would send the audio to the device; other characters that no file
// name holds would fail only at the end of the encoding.
BOOL CheckJoinFileName(CWnd* owner, const CString& name)
{
    if (IsUsableFileName(name)) return TRUE;
    CString text;
    text.Format(L"\"%s\" cannot be used as a file name. Please choose another name for the joined file.",
                static_cast<LPCTSTR>(name));
    owner->MessageBox(text, L"Error!", MB_ICONERROR);
    return FALSE;
}

void CORVADlg::SplitFiles(BOOL selectedOnly, UINT64 cutLength, UINT64 cutStart)
{
    if (g_bBusy || m_bLoading) return;
    OnRemoveDead();
    if (!selectedOnly && m_wndList.GetItemCount() == 0) return;

    const std::vector<RowFacts> rows = LiveRows(m_wndList, selectedOnly);
    if (rows.empty()) return;

    // The worker reports an output folder that cannot be made, task by task.
    const CString outputFolder = SplitOutputFolder();
    if (!g_bSameAsSrc && !PathFileExistsW(outputFolder)) CreateFolderTree(outputFolder);

    CConvProg dlg(nullptr);
    dlg.m_nMode = CONV_MODE_SPLIT;
    const OutputFormatSettings format = CurrentOutputFormat();
    UINT64 total = 0;
    for (const RowFacts& row : rows) {
        // One task per row: each owns its (empty) join list, which the dialog frees.
        const CConversionTask task =
            BuildSplitTask(row, g_bSameAsSrc ? row.folder : outputFolder, format, cutLength, cutStart);
        total += task.m_nTotalSamples;
        dlg.m_aTasks.Add(task);
    }
    dlg.m_nRunTotalSamples = total;
    dlg.DoModal();
}

void CORVADlg::JoinFiles(BOOL selectedOnly)
{
    if (g_bBusy || m_bLoading) return;
    OnRemoveDead();

    // Only rows that can be read count: a join of fewer than two files is no join.
    const std::vector<RowFacts> inputs = LiveRows(m_wndList, selectedOnly);
    if (inputs.size() < 2) {
        MessageBox(L"At Lease 2 Files are Required to Perform a Joining Task!", L"Not Enough Files",
                   MB_ICONEXCLAMATION);
        return;
    }

    const BOOL askForOutput = JoinLocInUse() == 0;
    const CString outputFolder = JoinOutputFolder();
    CString output;
    if (askForOutput) {
        if (!s_pfnChooseJoinOutput(this, &output)) return;
    } else {
        output = JoinOutputPath(outputFolder, g_strJoinName);
    }
    const CString fileName = output.Mid(output.ReverseFind(L'\\') + 1);
    if (!CheckJoinFileName(this, askForOutput ? fileName : g_strJoinName)) return;
    if (!askForOutput && !PathFileExistsW(outputFolder)) CreateFolderTree(outputFolder);

    // The encoder creates its output afresh, so an output that is one of the inputs would be
    // emptied before it is read. (A configured name that exists gets a new free name instead.)
    for (const RowFacts& in : inputs) {
        if (askForOutput && IsSameFile(output, in.Path())) {
            CString text;
            text.Format(L"The output file %s is one of the files to be joined. Please choose another file.",
                        static_cast<LPCTSTR>(output));
            MessageBox(text, L"Error!", MB_ICONERROR);
            return;
        }
    }

    CConvProg dlg(nullptr);
    dlg.m_nMode = CONV_MODE_JOIN;
    CConversionTask task = BuildJoinTask(inputs, CurrentOutputFormat());
    task.m_strOutput = output;
    dlg.m_nRunTotalSamples = task.m_nTotalSamples;
    dlg.m_aTasks.Add(task);
    dlg.DoModal();
}

void CORVADlg::OnSplit()
{
    SplitFiles(FALSE, 0, 0);
}

void CORVADlg::OnSplitSelected()
{
    SplitFiles(TRUE, 0, 0);
}

void CORVADlg::OnDblClkFileList(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (m_wndList.CountItems(RC_ITEM_SELECTED) > 0) SplitFiles(TRUE, 0, 0);
}

void CORVADlg::OnCutSection()
{
    if (g_bBusy || m_bLoading) return;
    if (m_wndList.CountItems(RC_ITEM_SELECTED) != 1) {
        AfxMessageBox(L"Please select ONE file!", MB_ICONINFORMATION);
        return;
    }
    const int row = m_wndList.FindNextItem(RC_ITEM_SELECTED);
    const CFileRecord* record = reinterpret_cast<const CFileRecord*>(m_wndList.GetItemUserData(row));
    if (!record || record->m_bDead) return;
    const UINT rate = record->m_nRate, channels = record->m_nChannels;
    const double duration = record->m_dDuration;
    const UINT seconds = duration > 0.0 ? (duration < 4294967295.0 ? UINT(duration) : 0xFFFFFFFFu) : 0;
    const CString path = m_wndList.GetItemText(row, COL_PATH) + m_wndList.GetItemText(row, COL_NAME);

    UINT start = 0, end = 0;
    if (!s_pfnChooseSection(this, seconds, path, &start, &end)) return;
    const CutSamples cut = SectionToSamples(rate, channels, start, end);
    if (cut.length == 0) return;
    SplitFiles(TRUE, cut.length, cut.start);
}

void CORVADlg::OnJoin()
{
    JoinFiles(FALSE);
}

void CORVADlg::OnJoinSelected()
{
    JoinFiles(TRUE);
}
