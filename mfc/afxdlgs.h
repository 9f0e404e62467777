// Common dialogs: our stand-in for the MFC header of that name.
#pragma once

#include "afxwin.h"
#include <commdlg.h>

// Base of dialogs that the system draws for us (file, folder, colour...): stands in for MFC's
// CCommonDialog. Derived classes run the system dialog inside DoModal between PreModal and
// PostModal.
class CCommonDialog : public CDialog {
    DECLARE_DYNAMIC(CCommonDialog)
public:
    explicit CCommonDialog(CWnd* pParentWnd) : CDialog((UINT)0, pParentWnd) { m_lpszTemplateName = nullptr; }
    void OnOK() override {}
    void OnCancel() override {}
};

