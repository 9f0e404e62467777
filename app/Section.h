// CSection: the dialog in which the user picks the section of one MP3 file that Cut Section keeps.
// The caller sets the file's path and its playing time in whole seconds (m_nCutLength), runs the
// dialog, and after IDOK reads m_nStart and m_nCutLength (the section's start and length).
#pragma once
#include <afxwin.h>
#include <afxcmn.h>

#include "ResizeDlg.h"
#include "resource.h"

class CSection : public CResizeDlg {
public:
    enum { IDD = IDD_SECTION };

    explicit CSection(CWnd* pParent = nullptr);
    ~CSection() override;

    BOOL OnInitDialog() override;

    UINT32 m_nCutLength = 0;  // given: the playing time; afterwards end - start
    UINT32 m_nStart = 0;
    UINT32 m_nEnd = 0;
    CString m_strFilePath;
    CToolTipCtrl* m_pPositionTip = nullptr;
    CSliderCtrl m_wndSlider;
    CSpinButtonCtrl m_wndTickSpin;

    // The slider's selection and the four position labels from the fields and the slider.
    void UpdatePositionLabels();
    // The tick spin's value, kept to 1..120 seconds.
    int TickFrequency() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    void StepBy(int seconds);

    afx_msg void OnBnClickedMinusMinute();
    afx_msg void OnBnClickedMinusSecond();
    afx_msg void OnBnClickedPlusSecond();
    afx_msg void OnBnClickedPlusMinute();
    afx_msg void OnBnClickedSetStart();
    afx_msg void OnBnClickedSetEnd();
    afx_msg void OnBnClickedPlay();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnEnChangeTick();
    afx_msg void OnDestroy();
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    CString m_strTip;  // holds a tooltip's text while the tooltip shows it
};
