// CFileTreeCtrl: what the user does to the items (open, rename, delete, create a folder), the
// selection history, and the mouse, menu and key handling that leads there.
#include "FileTreeCtrl.h"
#include "RenameInFolder.h"
#include "ShellItemCommands.h"
#include <shellapi.h>
#include <windowsx.h>

// ---------------------------------------------------------------------------------------------
// User operations

void CFileTreeCtrl::PauseMonitoring(BOOL& bWasMonitoring, CString& sFolder)
{
    bWasMonitoring = m_pMonitoringThread != nullptr;
    sFolder = m_sMonitoringPath;
    if (bWasMonitoring)
        StopMonitoring();
}

void CFileTreeCtrl::ResumeMonitoring(BOOL bWasMonitoring, const CString& sFolder)
{
    if (bWasMonitoring)
        StartMonitoring(sFolder);
}

BOOL CFileTreeCtrl::Rename(HTREEITEM hItem)
{
    CFileTreeCtrlItemInfo* pItem = GetItemInfo(hItem);
    if (!pItem || !m_bAllowRename)
        return FALSE;
    if (pItem->NodeType != CFileTreeCtrlItemInfo::File && pItem->NodeType != CFileTreeCtrlItemInfo::Folder)
        return FALSE;
    return EditLabel(hItem) != nullptr;
}

PIDLIST_ABSOLUTE CFileTreeCtrl::ShellItemListOf(HTREEITEM hItem) const
{
    CFileTreeCtrlItemInfo* pItem = GetItemInfo(hItem);
    if (!pItem || !pItem->FullPath.IsEmpty())
        return nullptr;
    int nFolder = -1;
    if (pItem->NodeType == CFileTreeCtrlItemInfo::MyComputer)
        nFolder = CSIDL_DRIVES;
    else if (pItem->NodeType == CFileTreeCtrlItemInfo::Network && hItem == m_hNetworkRoot)
        nFolder = CSIDL_NETWORK;
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (nFolder < 0 || FAILED(::SHGetSpecialFolderLocation(nullptr, nFolder, &pidl)))
        return nullptr;
    return pidl;
}

BOOL CFileTreeCtrl::ShellCommandOnItem(HTREEITEM hItem, BOOL bAllowed, ShellCommand pfnCommand)
{
    if (!bAllowed || !hItem)
        return FALSE;
    PIDLIST_ABSOLUTE pidl = ShellItemListOf(hItem);
    const BOOL bDone = (this->*pfnCommand)(ShellOwner(), ItemToPath(hItem), pidl);
    ::CoTaskMemFree(pidl);
    return bDone;
}

BOOL CFileTreeCtrl::ShowProperties(HTREEITEM hItem)
{
    return ShellCommandOnItem(hItem, m_bAllowProperties, &CFileTreeCtrl::ShellProperties);
}

BOOL CFileTreeCtrl::Open(HTREEITEM hItem)
{
    return ShellCommandOnItem(hItem, m_bAllowOpen, &CFileTreeCtrl::ShellOpen);
}

BOOL CFileTreeCtrl::Delete(HTREEITEM hItem)
{
    CFileTreeCtrlItemInfo* pItem = GetItemInfo(hItem);
    if (!pItem || !m_bAllowDelete)
        return FALSE;
    if (pItem->NodeType != CFileTreeCtrlItemInfo::File && pItem->NodeType != CFileTreeCtrlItemInfo::Folder)
        return FALSE;

    CString sPath = pItem->FullPath;
    int nLen = sPath.GetLength();
    wchar_t* pszFrom = new wchar_t[nLen + 2];
    wmemcpy(pszFrom, sPath.GetString(), nLen);
    pszFrom[nLen] = L'\0';
    pszFrom[nLen + 1] = L'\0';

    SHFILEOPSTRUCTW op = {};
    op.hwnd = ShellOwner();
    op.wFunc = FO_DELETE;
    op.pFrom = pszFrom;
    op.fFlags = ::GetKeyState(VK_SHIFT) < 0 ? 0 : FOF_ALLOWUNDO;

    BOOL bWasMonitoring;
    CString sMonitored;
    PauseMonitoring(bWasMonitoring, sMonitored);
    int nResult = ShellFileOperation(&op);
    delete[] pszFrom;

    BOOL bRemoved = FALSE;
    if (nResult == 0 && !op.fAnyOperationsAborted)
    {
        HTREEITEM hParent = GetParentItem(hItem);
        HTREEITEM hNewSel = GetPrevSiblingItem(hItem);
        if (!hNewSel)
            hNewSel = GetNextSiblingItem(hItem);
        if (!hNewSel)
            hNewSel = hParent;
        // The tree may select another item on its own while deleting (Wine takes the next
        // sibling); only where the delete ends counts for the history.
        BeginHistoryStep();
        bRemoved = DeleteItem(hItem);
        if (bRemoved && hNewSel)
        {
            Select(hNewSel, TVGN_CARET);
            if (hNewSel == hParent)
                SetChildrenFlag(hParent, 0);
        }
        EndHistoryStep();
    }
    ResumeMonitoring(bWasMonitoring, sMonitored);
    return bRemoved;
}

CString CFileTreeCtrl::GetNewFolderName(const CString& sParent)
{
    CString sBase = sParent;
    if (!sBase.IsEmpty() && sBase[sBase.GetLength() - 1] == L'\\')
        sBase = sBase.Left(sBase.GetLength() - 1);
    CString sCandidate = sBase + L"\\New Folder";
    for (int n = 2; QueryAttributes(sCandidate) != INVALID_FILE_ATTRIBUTES; n++)
        sCandidate.Format(L"%s\\New Folder (%d)", sBase.GetString(), n);
    return sCandidate;
}

HTREEITEM CFileTreeCtrl::CreateFolder(HTREEITEM hParentItem, CString& sNewFolder)
{
    CFileTreeCtrlItemInfo* pParent = GetItemInfo(hParentItem);
    if (!pParent || !m_bAllowCreateFolder || pParent->NodeType == CFileTreeCtrlItemInfo::Network)
        return nullptr;
    // Items without a folder of their own (My Computer, the network, a server) have no place for
    // a new folder; an empty path would put it at the root of the current drive.
    const DWORD dwParentAttributes = pParent->FullPath.IsEmpty() ? INVALID_FILE_ATTRIBUTES
                                                                 : QueryAttributes(pParent->FullPath);
    if (dwParentAttributes == INVALID_FILE_ATTRIBUTES || !(dwParentAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return nullptr;
    if (sNewFolder.IsEmpty())
        sNewFolder = GetNewFolderName(pParent->FullPath);

    BOOL bWasMonitoring;
    CString sMonitored;
    PauseMonitoring(bWasMonitoring, sMonitored);

    HTREEITEM hNewItem = nullptr;
    if (::CreateDirectoryW(sNewFolder, nullptr))
    {
        ::SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHW, sNewFolder.GetString(), nullptr);
        Expand(hParentItem, TVE_EXPAND);

        wchar_t szFname[_MAX_FNAME] = {}, szExt[_MAX_EXT] = {}, szName[_MAX_PATH] = {};
        _wsplitpath_s(sNewFolder, nullptr, 0, nullptr, 0, szFname, _MAX_FNAME, szExt, _MAX_EXT);
        _wmakepath_s(szName, _MAX_PATH, nullptr, nullptr, szFname, szExt);
        CString sName = szName;

        // Expanding may have read the folder from disk already, new folder included.
        hNewItem = FindChildByName(hParentItem, sName);
        if (!hNewItem)
        {
            BOOL bHadChildren = GetChildItem(hParentItem) != nullptr;
            auto* pItem = new CFileTreeCtrlItemInfo;
            pItem->FullPath = sNewFolder;
            pItem->ItemName = sName;
            pItem->NodeType = CFileTreeCtrlItemInfo::Folder;
            hNewItem = InsertFileItem(hParentItem, pItem, FALSE, GetIconIndex(sNewFolder),
                                      GetSelIconIndex(sNewFolder), TRUE);
            if (hNewItem && !bHadChildren)
                SetChildrenFlag(hParentItem, 1);
        }
        if (hNewItem)
        {
            Select(hNewItem, TVGN_CARET);
            m_hJustCreated = Rename(hNewItem) ? hNewItem : nullptr;
        }
    }
    ResumeMonitoring(bWasMonitoring, sMonitored);
    return hNewItem;
}

BOOL CFileTreeCtrl::RenameSelected()
{
    return Rename(GetSelectedItem());
}

BOOL CFileTreeCtrl::ShowPropertiesSelected()
{
    return ShowProperties(GetSelectedItem());
}

BOOL CFileTreeCtrl::OpenSelected()
{
    return Open(GetSelectedItem());
}

BOOL CFileTreeCtrl::DeleteSelected()
{
    return Delete(GetSelectedItem());
}

// ---------------------------------------------------------------------------------------------
// History

BOOL CFileTreeCtrl::UpOneLevel()
{
    HTREEITEM hItem = GetSelectedItem();
    if (!hItem)
        return FALSE;
    HTREEITEM hParent = GetParentItem(hItem);
    if (!hParent)
        return FALSE;
    return Select(hParent, TVGN_CARET);
}

void CFileTreeCtrl::BeginHistoryStep()
{
    if (m_nHistoryStepDepth++ > 0)
        return;
    m_bHistoryStepWasUpdating = m_bUpdatingHistorySelection;
    m_hHistoryStepFrom = m_bUpdatingHistorySelection ? nullptr : GetSelectedItem();
    m_bUpdatingHistorySelection = TRUE;
}

void CFileTreeCtrl::EndHistoryStep()
{
    if (m_nHistoryStepDepth == 0 || --m_nHistoryStepDepth > 0)
        return;
    m_bUpdatingHistorySelection = m_bHistoryStepWasUpdating;
    // A deleted item has cleared m_hHistoryStepFrom on its way out.
    HTREEITEM hFrom = m_hHistoryStepFrom;
    m_hHistoryStepFrom = nullptr;
    if (hFrom && GetSelectedItem() != hFrom)
        AddToHistory(hFrom);
}

void CFileTreeCtrl::AddToHistory(HTREEITEM hItem)
{
    while (m_PrevItems.GetSize() > 0 && m_PrevItems.GetSize() >= m_nMaxHistory)
        m_PrevItems.RemoveAt(0);
    if (m_nMaxHistory > 0)
        m_PrevItems.Add(hItem);
}

HTREEITEM CFileTreeCtrl::PopValidHistory(CArray<HTREEITEM, HTREEITEM>& list)
{
    // Entries of removed items are dropped when the items go; what is left is alive.
    if (list.GetSize() == 0)
        return nullptr;
    HTREEITEM hItem = list[list.GetSize() - 1];
    list.RemoveAt(list.GetSize() - 1);
    return hItem;
}

BOOL CFileTreeCtrl::StepHistory(CArray<HTREEITEM, HTREEITEM>& from, CArray<HTREEITEM, HTREEITEM>& to)
{
    if (from.GetSize() == 0)
        return FALSE;
    HTREEITEM hCurrent = GetSelectedItem();
    HTREEITEM hTarget = PopValidHistory(from);
    m_bUpdatingHistorySelection = TRUE;
    Select(hTarget, TVGN_CARET);
    EnsureVisible(hTarget);
    m_bUpdatingHistorySelection = FALSE;
    if (hCurrent)
        to.Add(hCurrent);
    return TRUE;
}

BOOL CFileTreeCtrl::Back()
{
    return StepHistory(m_PrevItems, m_NextItems);
}

BOOL CFileTreeCtrl::CanBack() const
{
    return m_PrevItems.GetSize() != 0;
}

BOOL CFileTreeCtrl::Forward()
{
    return StepHistory(m_NextItems, m_PrevItems);
}

BOOL CFileTreeCtrl::CanForward() const
{
    return m_NextItems.GetSize() != 0;
}

int CFileTreeCtrl::GetMaxHistory() const
{
    return m_nMaxHistory;
}

void CFileTreeCtrl::SetMaxHistory(int nMaxHistory)
{
    m_nMaxHistory = nMaxHistory < 0 ? 0 : nMaxHistory;
    while (m_PrevItems.GetSize() > m_nMaxHistory)
        m_PrevItems.RemoveAt(m_PrevItems.GetSize() - 1);
    while (m_NextItems.GetSize() > m_nMaxHistory)
        m_NextItems.RemoveAt(m_NextItems.GetSize() - 1);
}

// ---------------------------------------------------------------------------------------------
// Selection changes

BOOL CFileTreeCtrl::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pNMTreeView = reinterpret_cast<NM_TREEVIEWW*>(pNMHDR);
    *pResult = 0;
    HTREEITEM hOld = pNMTreeView->itemOld.hItem;
    HTREEITEM hNew = pNMTreeView->itemNew.hItem;
    BOOL bOldIsDead = hOld && hOld == m_hDeletedSelection;
    m_hDeletedSelection = nullptr;
    // Going to another item ends a running Expand Folder.
    if (!m_expandWalk.IsInStep())
        StopExpandBranch();
    if (!hNew)
        return FALSE;

    CFileTreeCtrlItemInfo* pItem = GetItemInfo(hNew);
    CString sPath = pItem ? pItem->FullPath : CString();
    if (!IsSpecialItem(hNew) && !(pItem && pItem->NetResource) && !IsDrive(sPath) &&
        QueryAttributes(sPath) == INVALID_FILE_ATTRIBUTES)
    {
        // The folder has vanished: drop it. The parent hears of the selection the tree makes
        // instead, not of the dead item.
        HTREEITEM hParent = GetParentItem(hNew);
        DeleteItem(hNew);
        ClearChildrenFlagIfEmpty(hParent);
        return TRUE;
    }

    if (hOld && !bOldIsDead && !m_bUpdatingHistorySelection)
        AddToHistory(hOld);

    if (IsDrive(sPath))
    {
        int nDrive = DriveIndex(sPath);
        if (nDrive >= 0)
            GetVolumeSerial(sPath, &m_dwMediaID[nDrive]);
    }

    if (!m_bAutoRefresh)
        StopMonitoring();
    else if (CanMonitor(sPath))
        StartMonitoring(sPath);
    else
        StopMonitoring();

    OnSelectionChanged(pNMTreeView, sPath);
    return FALSE;
}

void CFileTreeCtrl::OnSelectionChanged(NM_TREEVIEWW* /*pNMTreeView*/, const CString& /*sPath*/)
{
}

// ---------------------------------------------------------------------------------------------
// Renaming in place, the mouse, menus and keys

BOOL CFileTreeCtrl::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pDispInfo = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
    *pResult = 1;
    // A rename changes the paths of the items below: a running Expand Folder ends first.
    StopExpandBranch();
    HTREEITEM hItem = pDispInfo->item.hItem;
    CFileTreeCtrlItemInfo* pItem = GetItemInfo(hItem);
    if (hItem && m_bAllowRename && pItem &&
        (pItem->NodeType == CFileTreeCtrlItemInfo::File || pItem->NodeType == CFileTreeCtrlItemInfo::Folder))
        *pResult = 0;
    return TRUE;
}

namespace {

// Whether SHFileOperationW's result is a Win32 error code. The values of its own older table
// (0x71 to 0x88, 0xB7, 0x402, 0x10000 and above) mean something else under the same numbers.
bool IsWin32Result(int nResult)
{
    return nResult > 0 && !(nResult >= 0x71 && nResult <= 0x88) && nResult != 0xB7 && nResult != 0x402 &&
           nResult < 0x10000;
}

}  // namespace

BOOL CFileTreeCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pDispInfo = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
    *pResult = 0;
    HTREEITEM hItem = pDispInfo->item.hItem;
    const bool bJustCreated = hItem && hItem == m_hJustCreated;
    m_hJustCreated = nullptr;
    // The edit can end twice (Wine's tree ends it again when the editor loses the focus). An edit
    // already refused, its message still to be shown, is not tried again: a second try could
    // rename what the message says was not renamed.
    if (!m_sRenameRefusal.IsEmpty())
        return FALSE;
    // Escape, an empty label or the label as it was: nothing to rename (a new folder keeps the
    // name it was made with).
    if (!pDispInfo->item.pszText)
        return FALSE;
    CFileTreeCtrlItemInfo* pItem = GetItemInfo(hItem);
    if (!pItem)
        return FALSE;
    CString sText = pDispInfo->item.pszText;
    if (sText.IsEmpty() || sText == GetItemText(hItem))
        return FALSE;

    // The box that says why waits for the end of the edit (a message posted to the tree): the
    // label editor is still being taken down here, and a refused new folder is removed.
    auto refuse = [&](DWORD dwError, const CString& sLeftAs = CString()) {
        CString sWhy = SystemReason(dwError);
        if (sWhy.IsEmpty())
            sWhy.Format(L"Error %lu.", dwError);
        m_sRenameRefusal.Format(L"\"%s\" cannot be renamed to \"%s\".\n\n%s", GetItemText(hItem).GetString(),
                                sText.GetString(), sWhy.GetString());
        if (!sLeftAs.IsEmpty())
            m_sRenameRefusal += L"\n\nIt is now named \"" + sLeftAs + L"\".";
        // A new folder left under another name stays, as the message says.
        m_hRefusedNewFolder = bJustCreated && sLeftAs.IsEmpty() ? hItem : nullptr;
        PostMessage(WM_FILETREECTRLRENAMEREFUSED);
        return FALSE;
    };

    // A name that is a dot name or has separators or wildcards would not be a rename inside the
    // folder ("..\x" would move it out): keep the old label.
    if (!IsValidItemName(sText))
        return refuse(ERROR_INVALID_NAME);

    CString sOldPath = pItem->FullPath;
    // The new path stays in the item's own folder.
    int nSlash = sOldPath.ReverseFind(L'\\');
    if (nSlash == -1)
        return FALSE;
    CString sNewName = sText;
    if (pItem->ExtensionHidden)
    {
        wchar_t szExt[_MAX_EXT] = {};
        _wsplitpath_s(sOldPath, nullptr, 0, nullptr, 0, nullptr, 0, szExt, _MAX_EXT);
        sNewName += szExt;
    }
    const CString sFolder = sOldPath.Left(nSlash + 1);
    const CString sOldName = sOldPath.Mid(nSlash + 1);
    CString sNewPath = sFolder + sNewName;

    BOOL bWasMonitoring;
    CString sMonitored;
    PauseMonitoring(bWasMonitoring, sMonitored);
    bool bRenamed = false;
    bool bMovedElsewhere = false;  // the item has a name on disk that nobody typed
    if (DiffersInCaseOnly(sOldName, sNewName))
    {
        // Only the letter case changes. Under Wine the shell refuses it (the target "already
        // exists", as names are compared ignoring case); a rename through a temporary name, checked
        // against the name on disk, works on Windows and under Wine alike. When it can be neither
        // finished nor undone, the item stays under the temporary name: the item shows that name
        // and the message says so.
        CString sNameOnDisk;
        bRenamed = RenameInFolder(sFolder, sOldName, sNewName, &sNameOnDisk);
        if (!bRenamed)
        {
            const DWORD dwError = ::GetLastError();
            bMovedElsewhere = sNameOnDisk.CompareNoCase(sOldName) != 0;
            if (bMovedElsewhere)
            {
                sNewName = sNameOnDisk;
                sNewPath = sFolder + sNewName;
            }
            refuse(dwError, bMovedElsewhere ? sNameOnDisk : CString());
        }
        if (bRenamed || bMovedElsewhere)
            ::SHChangeNotify(pItem->NodeType == CFileTreeCtrlItemInfo::Folder ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM,
                             SHCNF_PATHW, sOldPath.GetString(), sNewPath.GetString());
    }
    else
    {
        int nOld = sOldPath.GetLength(), nNew = sNewPath.GetLength();
        wchar_t* pszFrom = new wchar_t[nOld + 2];
        wmemcpy(pszFrom, sOldPath.GetString(), nOld);
        pszFrom[nOld] = pszFrom[nOld + 1] = L'\0';
        wchar_t* pszTo = new wchar_t[nNew + 2];
        wmemcpy(pszTo, sNewPath.GetString(), nNew);
        pszTo[nNew] = pszTo[nNew + 1] = L'\0';

        // The shell's own error window shows on Windows and not under Wine; without it the reason
        // is told the same way on both (below).
        SHFILEOPSTRUCTW op = {};
        op.hwnd = ShellOwner();
        op.wFunc = FO_RENAME;
        op.fFlags = FOF_ALLOWUNDO | FOF_NOERRORUI;
        op.pFrom = pszFrom;
        op.pTo = pszTo;
        int nResult = ShellFileOperation(&op);
        delete[] pszFrom;
        delete[] pszTo;

        bRenamed = nResult == 0 && !op.fAnyOperationsAborted;
        if (!bRenamed)
        {
            // The shell's result is not always a system error code: an existing name is told as
            // such, a system code by its text, anything else as a name that cannot be had.
            const bool bSameItem = sOldPath.CompareNoCase(sNewPath) == 0;
            DWORD dwError = ERROR_INVALID_NAME;
            if (!bSameItem && QueryAttributes(sNewPath) != INVALID_FILE_ATTRIBUTES)
                dwError = ERROR_ALREADY_EXISTS;
            else if (IsWin32Result(nResult) && !(nResult == ERROR_CANCELLED && op.fAnyOperationsAborted))
                dwError = static_cast<DWORD>(nResult);
            refuse(dwError);
        }
    }

    if (bRenamed || bMovedElsewhere)
    {
        const bool bExtensionHidden = pItem->ExtensionHidden;
        pItem->FullPath = sNewPath;
        pItem->ItemName = sNewName;
        // A name nobody typed is shown as the tree shows any name.
        SetItemText(hItem, bRenamed ? sText : MakeDisplayName(pItem));
        if (!bExtensionHidden || bMovedElsewhere)
            SetItemImage(hItem, GetIconIndex(sNewPath), GetSelIconIndex(sNewPath));
        // Children read before the rename carry the old paths: read them again when needed.
        if (GetChildItem(hItem))
        {
            BOOL bExpanded = IsItemExpanded(hItem);
            Expand(hItem, TVE_COLLAPSE | TVE_COLLAPSERESET);
            SetChildrenFlag(hItem, HasChildren(sNewPath));
            if (bExpanded)
                Expand(hItem, TVE_EXPAND);
        }
        // A watched folder at or below the renamed one is watched again under its new path; the
        // old path is gone (or, after a change of case, names it in the case it no longer has).
        CString sRest;
        if (bWasMonitoring && SplitPathPrefix(sMonitored, sOldPath, sRest))
            sMonitored = sNewPath + L"\\" + sRest;
    }
    ResumeMonitoring(bWasMonitoring, sMonitored);
    return FALSE;
}

LRESULT CFileTreeCtrl::OnRenameRefused(WPARAM, LPARAM)
{
    CString sText = m_sRenameRefusal;
    HTREEITEM hNewFolder = m_hRefusedNewFolder;
    m_sRenameRefusal.Empty();
    m_hRefusedNewFolder = nullptr;
    if (sText.IsEmpty())
        return 0;
    // The folder that Create Folder made for the refused name goes again, while it is empty.
    CFileTreeCtrlItemInfo* pNew = hNewFolder ? GetItemInfo(hNewFolder) : nullptr;
    if (pNew)
    {
        BOOL bWasMonitoring;
        CString sMonitored;
        PauseMonitoring(bWasMonitoring, sMonitored);
        if (::RemoveDirectoryW(pNew->FullPath))
        {
            ::SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHW, pNew->FullPath.GetString(), nullptr);
            sText += L"\n\nThe new folder was not kept.";
            HTREEITEM hParent = GetParentItem(hNewFolder);
            BeginHistoryStep();
            if (DeleteItem(hNewFolder) && hParent)
            {
                Select(hParent, TVGN_CARET);
                if (!GetChildItem(hParent))
                    SetChildrenFlag(hParent, 0);
            }
            EndHistoryStep();
        }
        ResumeMonitoring(bWasMonitoring, sMonitored);
    }
    ::MessageBoxW(::GetAncestor(m_hWnd, GA_ROOT), sText, L"Rename", MB_OK | MB_ICONERROR);
    return 0;
}

BOOL CFileTreeCtrl::OnDblClick(NMHDR* /*pNMHDR*/, LRESULT* pResult)
{
    DWORD dwPos = ::GetMessagePos();
    POINT pt = {GET_X_LPARAM(dwPos), GET_Y_LPARAM(dwPos)};
    ::ScreenToClient(m_hWnd, &pt);
    HTREEITEM hSelected = GetSelectedItem();
    if (hSelected && hSelected == HitTest(CPoint(pt)) && !HasChildrenFlag(hSelected))
        Open(hSelected);
    *pResult = 0;
    return FALSE;
}

BOOL CFileTreeCtrl::OnRClick(NMHDR* /*pNMHDR*/, LRESULT* pResult)
{
    DWORD dwPos = ::GetMessagePos();
    POINT pt = {GET_X_LPARAM(dwPos), GET_Y_LPARAM(dwPos)};
    ::ScreenToClient(m_hWnd, &pt);
    Select(HitTest(CPoint(pt)), TVGN_CARET);
    *pResult = 0;
    return FALSE;
}

void CFileTreeCtrl::OnContextMenu(CWnd* /*pWnd*/, CPoint /*point*/)
{
    Default();
}

void CFileTreeCtrl::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CTreeCtrl::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (bSysMenu || !pPopupMenu)
        return;

    // Let the tree's command handlers enable and check the items of the popup.
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++)
    {
        state.m_nID = pPopupMenu->GetMenuItemID(state.m_nIndex);
        if (state.m_nID == 0)
            continue;
        if (state.m_nID == static_cast<UINT>(-1))
        {
            state.m_pSubMenu = pPopupMenu->GetSubMenu(state.m_nIndex);
            if (!state.m_pSubMenu)
                continue;
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
                continue;
            state.DoUpdate(this, FALSE);
        }
        else
        {
            state.m_pSubMenu = nullptr;
            state.DoUpdate(this, state.m_nID < 0xF000);
        }
        UINT nCount = pPopupMenu->GetMenuItemCount();
        if (nCount < state.m_nIndexMax)
        {
            state.m_nIndex -= (state.m_nIndexMax - nCount);
            while (state.m_nIndex < nCount && pPopupMenu->GetMenuItemID(state.m_nIndex) == state.m_nID)
                state.m_nIndex++;
        }
        state.m_nIndexMax = nCount;
    }
}

BOOL CFileTreeCtrl::PreTranslateMessage(MSG* pMsg)
{
    if (::SendMessageW(m_hWnd, TVM_GETEDITCONTROL, 0, 0))
    {
        // Enter and Esc must reach the label's edit box, not the dialog.
        ::TranslateMessage(pMsg);
        ::DispatchMessageW(pMsg);
        return TRUE;
    }
    const UINT message = pMsg->message;
    const WPARAM key = pMsg->wParam;
    if (message == WM_KEYDOWN && key == VK_ESCAPE && IsExpandingBranch())
    {
        StopExpandBranch();
        return TRUE;
    }
    if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && key == VK_F10 && ::GetKeyState(VK_SHIFT) < 0)
    {
        // The keyboard's context menu. Wine's tree view keeps Shift+F10 from the default handling
        // that makes WM_CONTEXTMENU of it, so it is made here, as that handling would: with the
        // point (-1, -1), passed on to the owner, which shows its menu at the selected item. (The
        // Menu key's WM_CONTEXTMENU goes its usual way.)
        SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(-1, -1));
        return TRUE;
    }
    if (message == WM_SYSKEYDOWN && key == VK_RETURN)
    {
        ShowPropertiesSelected();
        return TRUE;
    }
    if (message == WM_KEYDOWN)
    {
        switch (key)
        {
        case VK_RETURN: OpenSelected(); return TRUE;
        case VK_DELETE: DeleteSelected(); return TRUE;
        case VK_F2: RenameSelected(); return TRUE;
        case VK_F5: Refresh(); return TRUE;
        case VK_BACK: UpOneLevel(); return TRUE;
        default: break;
        }
    }
    if (message == WM_SYSKEYDOWN && key == VK_LEFT)
    {
        Back();
        return TRUE;
    }
    if (message == WM_SYSKEYDOWN && key == VK_RIGHT)
    {
        Forward();
        return TRUE;
    }
    if (message == WM_SYSKEYDOWN && key == VK_F4 && (HIWORD(pMsg->lParam) & KF_ALTDOWN))
    {
        // Wine's tree view swallows Alt+F4, so the window holding the tree could not be closed
        // from the keyboard while the tree has the focus. Do what the default handling does on
        // Windows: ask the top-level window to close, unless its class has no Close.
        const HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
        if (top && !(::GetClassLongPtrW(top, GCL_STYLE) & CS_NOCLOSE))
            ::PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    return CTreeCtrl::PreTranslateMessage(pMsg);
}
