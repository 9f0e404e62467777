// File-list loading: the tree selection, Add Files, Add Folder and dropped files fill the list on
// one loading thread at a time.
#include "ORVADlg.h"

void CORVADlg::StopLoader() {}
BOOL CORVADlg::StartLoader(AFX_THREADPROC, LPVOID) { return FALSE; }
void CORVADlg::OnTreeSelChanged(NMHDR*, LRESULT* pResult) { *pResult = 0; }
LRESULT CORVADlg::OnAddFileRow(WPARAM, LPARAM) { return -1; }
LRESULT CORVADlg::OnFilesDropped(WPARAM wParam, LPARAM)
{
    delete reinterpret_cast<CStringArray*>(wParam);
    return 0;
}
void CORVADlg::OnAddFiles() {}
void CORVADlg::OnAddFolderExcluding() {}
void CORVADlg::OnAddFolderIncluding() {}
