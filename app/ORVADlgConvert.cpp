// Split, Cut Section and Join: tasks built from the file list and the settings, run through the
// progress dialog.
#include "ORVADlg.h"

void CORVADlg::SplitFiles(BOOL, UINT64, UINT64) {}
void CORVADlg::JoinFiles(BOOL) {}
void CORVADlg::OnSplit() {}
void CORVADlg::OnSplitSelected() {}
void CORVADlg::OnDblClkFileList(NMHDR*, LRESULT* pResult) { *pResult = 0; }
void CORVADlg::OnCutSection() {}
void CORVADlg::OnJoin() {}
void CORVADlg::OnJoinSelected() {}
