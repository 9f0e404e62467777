// COption: the options dialog. Edits the split mode and its length, size and count, the output
// folders, the default join file name and the encoder's rate, channels and bit rate. OK checks
// every field and then stores them in the settings values; Cancel stores nothing; Reset deletes
// the settings file and brings back the defaults at once.
#pragma once
#include <afxwin.h>
#include <afxcmn.h>

#include "resource.h"

// A copy of `text` in which / " < > | * ? : become underscores (the backslash stays). With
// `keepDriveColon` set, a text of two or more characters gets its second character back as a
// colon (the drive of a path).
CString SanitizeFileName(const CString& text, BOOL keepDriveColon);

class COption : public CDialog {
public:
    enum { IDD = IDD_OPTION };

    explicit COption(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;

    CStatic m_wndChannelLabel;
    CStatic m_wndBitrateLabel;
    CComboBox m_wndRate;
    CComboBox m_wndChannel;
    CComboBox m_wndBitrate;
    CDateTimeCtrl m_wndLength;
    CSpinButtonCtrl m_wndCountSpin;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    // Sets every control from the settings values (opening and Reset).
    void ShowSettings();
    void FillEncoderCombos();
    void EnableSplitModeInputs();

    afx_msg void OnBnClickedSplitSameAsSource();
    afx_msg void OnBnClickedSplitToFolder();
    afx_msg void OnBnClickedJoinAsk();
    afx_msg void OnBnClickedJoinToFolder();
    afx_msg void OnBnClickedBrowseSplitDir();
    afx_msg void OnBnClickedBrowseJoinDir();
    afx_msg void OnBnClickedSplitMode();
    afx_msg void OnBnClickedReset();
    DECLARE_MESSAGE_MAP()

private:
    void BrowseInto(int editId);
};
