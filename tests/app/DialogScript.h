// Runs a modal dialog of the program in-process and drives it from a script that runs once the
// dialog has opened, as the user would: clicks, typed texts, the results shown. A script that
// leaves the dialog open ends it with IDABORT.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>

#include <afxwin.h>

template <class Dlg>
class ScriptedDialog : public Dlg {
public:
    std::function<void(ScriptedDialog&)> script;

    BOOL OnInitDialog() override
    {
        const BOOL result = Dlg::OnInitDialog();
        s_current = this;
        ::SetTimer(this->m_hWnd, kTimer, 10, &ScriptedDialog::Tick);
        return result;
    }

    CString Text(int id) const
    {
        CString s;
        this->GetDlgItemText(id, s);
        return s;
    }
    CString Title() const
    {
        CString s;
        this->GetWindowText(s);
        return s;
    }
    void SetText(int id, LPCWSTR text) { this->SetDlgItemText(id, text); }
    bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(this->m_hWnd, id)) != FALSE; }
    bool Checked(int id) const { return this->IsDlgButtonChecked(id) == BST_CHECKED; }
    // A click as the button itself reports it (radio buttons check themselves first).
    void Click(int id) { ::SendMessageW(::GetDlgItem(this->m_hWnd, id), BM_CLICK, 0, 0); }
    bool Open() { return ::IsWindow(this->m_hWnd) && this->ContinueModal(); }

private:
    enum { kTimer = 0x5C41 };
    static inline ScriptedDialog* s_current = nullptr;
    int m_nWaits = 0;

    static void CALLBACK Tick(HWND hWnd, UINT, UINT_PTR id, DWORD)
    {
        ::KillTimer(hWnd, id);
        ScriptedDialog* self = s_current;
        if (!self || self->m_hWnd != hWnd) return;
        // The modal loop shows the dialog when its queue first runs empty. On a busy machine this
        // timer is due before that, and a script run from it would pump messages of its own in
        // a dialog that never appears: it waits (a few seconds at most) until the dialog shows.
        if (!::IsWindowVisible(hWnd) && ++self->m_nWaits < 300) {
            ::SetTimer(hWnd, id, 10, &ScriptedDialog::Tick);
            return;
        }
        if (self->script) self->script(*self);
        if (self->Open()) self->EndDialog(IDABORT);
    }
};
