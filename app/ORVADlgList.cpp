// List commands (open, rename, remove, select, delete, drag out) and the status line.
#include "ORVADlg.h"

void CORVADlg::UpdateStatusText() {}
void CORVADlg::UpdateSelectionSummary() {}
void CORVADlg::OnOpen() {}
void CORVADlg::OnOpenContainingFolder() {}
void CORVADlg::OnProperties() {}
void CORVADlg::OnRenameFile() {}
LRESULT CORVADlg::OnReportItemEdited(WPARAM, LPARAM) { return 0; }
void CORVADlg::OnRemoveSelected() {}
void CORVADlg::OnRemoveAll() {}
void CORVADlg::OnRemoveDead() {}
void CORVADlg::OnRemoveDuplicates() {}
void CORVADlg::OnDeleteFiles() {}
void CORVADlg::OnSelectAll() {}
void CORVADlg::OnSelectNone() {}
void CORVADlg::OnReverseSelect() {}
void CORVADlg::OnSelectNext() {}
void CORVADlg::OnCreateFolder() {}
void CORVADlg::OnHelpContent() {}
void CORVADlg::OnListItemChanged(NMHDR*, LRESULT* pResult) { *pResult = 0; }
void CORVADlg::OnListBeginDrag(NMHDR*, LRESULT* pResult) { *pResult = 0; }
BOOL CORVADlg::OnToolTipText(UINT, NMHDR*, LRESULT*) { return FALSE; }
void CORVADlg::OnTimer(UINT_PTR nIDEvent) { CResizeDlg::OnTimer(nIDEvent); }
void CORVADlg::OnDestroy() { CResizeDlg::OnDestroy(); }
