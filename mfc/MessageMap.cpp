// CCmdTarget: message-map look-up and command routing; CCmdUI: command-state updates.
#include "afxwin.h"

CRuntimeClass CCmdTarget::classCCmdTarget = {"CCmdTarget", (int)sizeof(CCmdTarget), nullptr};
CRuntimeClass* CCmdTarget::GetRuntimeClass() const { return &classCCmdTarget; }

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The base map holds only the terminator and has no base, so a lookup that reaches it finds
    // nothing there.
    static const AFX_MSGMAP_ENTRY entries[] = {{AfxKind_End, 0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the given map and then each base map in turn. Within a map, entries are checked in
// order up to AfxKind_End. The first match wins, so a derived class's entry hides a base entry for
// the same message.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(const AFX_MSGMAP* pMap, UINT nKind, UINT nMessage, UINT nCode, UINT nID)
{
    for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nKind != AfxKind_End; ++e) {
            if (e->nKind != nKind) continue;
            switch (nKind) {
            case AfxKind_Message:
                if (e->nMessage == nMessage) return e;
                break;
            case AfxKind_Registered:
                // Registered messages are compared through the pointer the entry holds, because
                // their id is known only at run time. A message of 0 never matches.
                if (e->pRegistered && *e->pRegistered == nMessage && nMessage != 0) return e;
                break;
            case AfxKind_UpdateUI:
                // Update entries match any id in the inclusive range nID to nLastID.
                if (nID >= e->nID && nID <= e->nLastID) return e;
                break;
            case AfxKind_ReflectCommand:
            case AfxKind_ReflectNotify:
                if (LOWORD(e->nCode) == LOWORD(nCode)) return e;
                break;
            default:  // commands and notifications: code and id range
                // Only the low word of the code is compared. Example: an entry for BN_CLICKED on
                // ids 100 to 105 matches nID 103 with code BN_CLICKED.
                if (LOWORD(e->nCode) == LOWORD(nCode) && nID >= e->nID && nID <= e->nLastID) return e;
                break;
            }
        }
    }
    return nullptr;
}

// nCode packs the message into its high word (0 meaning WM_COMMAND) and the notification code into
// its low word. CN_UPDATE_COMMAND_UI is the exception and is taken whole. Any other message in the
// high word is not routed and gives FALSE.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    UINT nKind;
    UINT nMsg = WM_COMMAND;
    UINT nNotify = (UINT)nCode;
    if ((UINT)nCode == CN_UPDATE_COMMAND_UI) {
        nKind = AfxKind_UpdateUI;
    } else {
        nMsg = HIWORD((UINT)nCode);
        nNotify = LOWORD((UINT)nCode);
        if (nMsg == 0) nMsg = WM_COMMAND;
        switch (nMsg) {
        case WM_COMMAND: nKind = AfxKind_Command; break;
        case WM_NOTIFY: nKind = AfxKind_Notify; break;
        case WM_REFLECT_BASE + WM_COMMAND: nKind = AfxKind_ReflectCommand; break;
        case WM_REFLECT_BASE + WM_NOTIFY: nKind = AfxKind_ReflectNotify; break;
        default: return FALSE;
        }
    }
    const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), nKind, nMsg, nNotify, nID);
    if (!e) return FALSE;
    // A non-null pHandlerInfo means the caller only asks whether a handler exists, so nothing is
    // called.
    if (pHandlerInfo) return TRUE;  // only asked whether a handler exists
    LRESULT dummy = 0;
    AFX_MSGARGS args = {nMsg, 0, 0, nID, nNotify, pExtra, &dummy};
    if (nKind == AfxKind_UpdateUI) {
        CCmdUI* pCmdUI = static_cast<CCmdUI*>(pExtra);
        // The handler may set m_bContinueRouting to pass the update on. The result is TRUE only
        // when it did not.
        pCmdUI->m_bContinueRouting = FALSE;
        e->pfn(this, args);
        return !pCmdUI->m_bContinueRouting;
    }
    return e->pfn(this, args);
}

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu) {
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        // Disabling the focused control would leave focus on a disabled window, so focus first
        // moves to the next dialog control.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
            HWND hParent = ::GetParent(m_pOther->m_hWnd);
            if (hParent) ::SendMessageW(hParent, WM_NEXTDLGCTL, 0, FALSE);
        }
        m_pOther->EnableWindow(bOn);
    }
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu) {
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        // Only controls that report themselves as buttons get BM_SETCHECK.
        if (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON) m_pOther->SendMessage(BM_SETCHECK, nCheck);
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu) {
        MENUITEMINFOW mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE;
        ::GetMenuItemInfoW(m_pMenu->m_hMenu, m_nIndex, TRUE, &mii);
        mii.fType |= MFT_RADIOCHECK;
        ::SetMenuItemInfoW(m_pMenu->m_hMenu, m_nIndex, TRUE, &mii);
    }
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    if (m_pMenu) {
        // ModifyMenu replaces the item's flags, so the checked and disabled state are read first
        // and passed back in.
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_CHECKED | MF_DISABLED | MF_GRAYED);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
    } else if (m_pOther) {
        m_pOther->SetWindowText(lpszText);
    }
}

// Asks the target to update this item. If bDisableIfNoHndler is set and no update handler called
// Enable, the item is enabled exactly when a command handler exists, and the result becomes TRUE.
// The dummy makes that second call a query only.
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        int dummy = 0;
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &dummy));
        bResult = TRUE;
    }
    return bResult;
}
