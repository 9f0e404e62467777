// CFileTreeCtrl: from paths to items and back, the tests on paths and items, icons and drawing.
#include "FileTreeCtrl.h"
#include "ShareEnumerator.h"

// ---------------------------------------------------------------------------------------------
// Paths and selection

CString CFileTreeCtrl::ItemToPath(HTREEITEM hItem) const
{
    CFileTreeCtrlItemInfo* pItem = GetItemInfo(hItem);
    return pItem ? pItem->FullPath : CString();
}

// Searches the direct children of hParent, with null meaning the top level of the tree, and
// returns the first sibling whose stored ItemName matches. Any later duplicates are never reached.
// Children that have no item info are skipped.
HTREEITEM CFileTreeCtrl::FindChildByName(HTREEITEM hParent, const CString& sName) const
{
    for (HTREEITEM hChild = GetChildItem(hParent ? hParent : TVI_ROOT); hChild;
         hChild = GetNextSiblingItem(hChild))
    {
        // Caseless the way the file system is, over all of Unicode: the walk upper-cases the
        // path it looks for, and "САУНДТРЕК" must still find "Саундтрек".
        CFileTreeCtrlItemInfo* pItem = GetItemInfo(hChild);
        if (pItem && ::CompareStringOrdinal(pItem->ItemName, pItem->ItemName.GetLength(), sName,
                                            sName.GetLength(), TRUE) == CSTR_EQUAL)
            return hChild;
    }
    return nullptr;
}

// Unlike FindChildByName, this compares the displayed text rather than the stored ItemName, using
// CString's caseless compare. A label that differs from the item's name therefore gives a
// different answer here.
BOOL CFileTreeCtrl::HasChildWithText(HTREEITEM hParent, const CString& sText)
{
    for (HTREEITEM hChild = GetChildItem(hParent ? hParent : TVI_ROOT); hChild;
         hChild = GetNextSiblingItem(hChild))
        if (GetItemText(hChild).CompareNoCase(sText) == 0)
            return TRUE;
    return FALSE;
}

// Returns the item one of whose direct children is a server resource. All of hFindFrom's own
// children are checked before any of them is descended into, and the search then goes depth-first
// in sibling order. It returns null when network items are hidden or no such item exists.
HTREEITEM CFileTreeCtrl::FindServerParent(HTREEITEM hFindFrom) const
{
    if (!m_bShowNetwork || !hFindFrom)
        return nullptr;
    for (HTREEITEM hChild = GetChildItem(hFindFrom); hChild; hChild = GetNextSiblingItem(hChild))
    {
        CFileTreeCtrlItemInfo* pItem = GetItemInfo(hChild);
        if (pItem && pItem->NetResource && pItem->NetResource->dwDisplayType == RESOURCEDISPLAYTYPE_SERVER)
            return hFindFrom;
    }
    for (HTREEITEM hChild = GetChildItem(hFindFrom); hChild; hChild = GetNextSiblingItem(hChild))
    {
        HTREEITEM hFound = FindServerParent(hChild);
        if (hFound)
            return hFound;
    }
    return nullptr;
}

// sPath must already be upper-case, because the root is upper-cased before the prefix split. The
// result is FALSE when SplitPathPrefix finds that the path does not lie under the root. A path
// equal to the root comes out empty, and only lookups (bForSelect false) then get m_hRootedFolder
// back.
BOOL CFileTreeCtrl::StripRootFolder(CString& sPath, bool bForSelect, HTREEITEM* phResult) const
{
    *phResult = nullptr;
    if (m_sRootFolder.IsEmpty())
        return TRUE;
    CString sRoot = m_sRootFolder;
    sRoot.MakeUpper();
    CString sRest;
    if (!SplitPathPrefix(sPath, sRoot, sRest))
        return FALSE;
    sPath = sRest;
    if (sPath.IsEmpty() && !bForSelect)
        *phResult = m_hRootedFolder;
    return TRUE;
}

HTREEITEM CFileTreeCtrl::PathToItem(const CString& sPath) const
{
    // Without filling, the walk only reads the tree.
    return const_cast<CFileTreeCtrl*>(this)->WalkToPath(sPath, FALSE);
}

// Acts only in the unrooted layout, and only when the root is a real item flagged as having
// children but holding none at the moment.
void CFileTreeCtrl::RestoreDesktopChildren()
{
    if (m_sRootFolder.IsEmpty() && m_hRoot && m_hRoot != TVI_ROOT && !GetChildItem(m_hRoot) &&
        HasChildrenFlag(m_hRoot))
        PopulateItem(m_hRoot);
}

// Example: "C:\Windows\System32\" becomes "C:\WINDOWS\SYSTEM32" after upper-casing and losing the
// trailing backslash. In drive mode the steps are "C:\", then "WINDOWS", then "SYSTEM32". With
// bPopulate set, each parent that has not been filled yet is populated before it is searched.
HTREEITEM CFileTreeCtrl::WalkToPath(const CString& sPath, BOOL bPopulate)
{
    CString sSearch = sPath;
    sSearch.MakeUpper();
    if (sSearch.IsEmpty())
        return nullptr;
    HTREEITEM hRootResult = nullptr;
    if (!StripRootFolder(sSearch, false, &hRootResult))
        return nullptr;
    if (!m_sRootFolder.IsEmpty() && sSearch.IsEmpty())
        return hRootResult;
    // Only paths longer than three characters lose the trailing backslash, so a bare drive such as
    // "C:\" keeps its own.
    if (sSearch.GetLength() > 3 && sSearch[sSearch.GetLength() - 1] == L'\\')
        sSearch = sSearch.Left(sSearch.GetLength() - 1);

    HTREEITEM hItem = m_hRoot;
    if (!m_sRootFolder.IsEmpty() && m_hRootedFolder)
        hItem = m_hRootedFolder;
    BOOL bDriveMode = m_sRootFolder.IsEmpty();
    CString sRest;
    if (bPopulate)
        RestoreDesktopChildren();
    // Fills a parent that is flagged as having children but has none before searching it. TVI_ROOT
    // is turned into null because FindChildByName maps null back to the top level.
    auto child = [&](HTREEITEM hParent, const CString& sName) {
        if (bPopulate && hParent && hParent != TVI_ROOT && !GetChildItem(hParent) && HasChildrenFlag(hParent))
            PopulateItem(hParent);
        return FindChildByName(hParent == TVI_ROOT ? nullptr : hParent, sName);
    };

    // For a UNC path such as "\\SRV\SHARE\DIR", the leading "\\" is dropped. The walk then looks
    // for "SRV", then "SHARE", then "DIR", starting under the item that holds the server entries.
    if (m_bShowNetwork && sSearch.GetLength() >= 3 && sSearch.Left(2) == L"\\\\")
    {
        hItem = FindServerParent(m_hNetworkRoot);
        bDriveMode = FALSE;
        sSearch = sSearch.Mid(2);
    }
    else if (bDriveMode)
    {
        // The prefixes are tried in the order Desktop, profile, documents, and the first match
        // wins. A path under more than one of these folders is therefore placed under the earliest
        // one.
        CString sDesktop = m_sDesktopPath, sProfile = m_sProfilePath, sDocuments = m_sMyDocumentsPath;
        sDesktop.MakeUpper();
        sProfile.MakeUpper();
        sDocuments.MakeUpper();
        if (m_hDesktop && SplitPathPrefix(sSearch, sDesktop, sRest))
        {
            hItem = m_hDesktop;
            sSearch = sRest;
            bDriveMode = FALSE;
        }
        else if (m_hProfileRoot && SplitPathPrefix(sSearch, sProfile, sRest))
        {
            hItem = m_hProfileRoot;
            sSearch = sRest;
            bDriveMode = FALSE;
        }
        else if (m_hMyDocumentsRoot && SplitPathPrefix(sSearch, sDocuments, sRest))
        {
            hItem = m_hMyDocumentsRoot;
            sSearch = sRest;
            bDriveMode = FALSE;
        }
        else if (m_hMyComputerRoot)
        {
            // Drive mode stays on here, so the first component keeps its backslash ("C:\") and can
            // match a drive item's name.
            hItem = m_hMyComputerRoot;
        }
    }

    int nFound;
    while ((nFound = sSearch.Find(L'\\')) != -1)
    {
        // In drive mode the component includes the separator: for "C:\WINDOWS" with nFound 2 it is
        // "C:\". After that it is always the text before the separator.
        CString sComponent = bDriveMode ? sSearch.Left(nFound + 1) : sSearch.Left(nFound);
        bDriveMode = FALSE;
        hItem = child(hItem, sComponent);
        if (!hItem)
            return nullptr;
        sSearch = sSearch.Mid(nFound + 1);
    }
    if (!sSearch.IsEmpty())
        hItem = child(hItem, sSearch);
    // TVI_ROOT is left only when nothing was walked from an unrooted root. It is reported as null
    // so callers never receive the pseudo-handle.
    return hItem == TVI_ROOT ? nullptr : hItem;
}

// An item flagged as having children but holding none is populated instead of being expanded. Any
// real item gives TRUE.
BOOL CFileTreeCtrl::OpenItem(HTREEITEM hItem)
{
    if (!hItem || hItem == TVI_ROOT)
        return FALSE;
    if (HasChildrenFlag(hItem) && !GetChildItem(hItem))
        PopulateItem(hItem);
    else
        Expand(hItem, TVE_EXPAND);
    return TRUE;
}

CString CFileTreeCtrl::GetSelectedPath()
{
    HTREEITEM hItem = GetSelectedItem();
    return hItem ? ItemToPath(hItem) : CString();
}

HTREEITEM CFileTreeCtrl::SetSelectedPath(const CString& sPath, BOOL bExpanded)
{
    // The walk selects each folder on the way; the history gets one step, from where the
    // selection was to where the walk ends.
    BeginHistoryStep();
    HTREEITEM hItem = SelectPathOnTheWay(sPath, bExpanded);
    EndHistoryStep();
    return hItem;
}

// Follows the same route as WalkToPath, but selects and opens each folder along the way. Redraw is
// switched off while it works, and every return path below switches it back on.
HTREEITEM CFileTreeCtrl::SelectPathOnTheWay(const CString& sPath, BOOL bExpanded)
{
    CString sSearch = sPath;
    sSearch.MakeUpper();
    if (sSearch.IsEmpty())
        return nullptr;
    HTREEITEM hUnused = nullptr;
    // Here a path equal to the root folder strips to empty and is rejected by the empty check
    // below, so the rooted folder itself is never selected by path.
    if (!StripRootFolder(sSearch, true, &hUnused))
        return nullptr;
    if (sSearch.GetLength() > 3 && sSearch[sSearch.GetLength() - 1] == L'\\')
        sSearch = sSearch.Left(sSearch.GetLength() - 1);
    if (sSearch.IsEmpty())
        return nullptr;

    ::SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
    // A collapsed Desktop has dropped the special items the walk starts from.
    RestoreDesktopChildren();
    HTREEITEM hItem = m_hRoot;
    if (!m_sRootFolder.IsEmpty() && m_hRootedFolder)
        hItem = m_hRootedFolder;
    BOOL bDriveMode = m_sRootFolder.IsEmpty();
    CString sRest;

    if (m_bShowNetwork && sSearch.GetLength() >= 3 && sSearch.Left(2) == L"\\\\")
    {
        OpenItem(m_hNetworkRoot);
        hItem = FindServerParent(m_hNetworkRoot);
        bDriveMode = FALSE;
        sSearch = sSearch.Mid(2);
    }
    else if (bDriveMode)
    {
        CString sDesktop = m_sDesktopPath, sProfile = m_sProfilePath, sDocuments = m_sMyDocumentsPath;
        sDesktop.MakeUpper();
        sProfile.MakeUpper();
        sDocuments.MakeUpper();
        if (m_hDesktop && SplitPathPrefix(sSearch, sDesktop, sRest))
        {
            OpenItem(m_hDesktop);
            hItem = m_hDesktop;
            sSearch = sRest;
            bDriveMode = FALSE;
            // When the path is the Desktop itself, it is collapsed again after being opened. It
            // then stays expanded only if bExpanded asks for that further down.
            if (sSearch.IsEmpty())
                Expand(m_hDesktop, TVE_COLLAPSE);
        }
        else if (m_hProfileRoot && SplitPathPrefix(sSearch, sProfile, sRest))
        {
            OpenItem(m_hProfileRoot);
            hItem = m_hProfileRoot;
            sSearch = sRest;
            bDriveMode = FALSE;
        }
        else if (m_hMyDocumentsRoot && SplitPathPrefix(sSearch, sDocuments, sRest))
        {
            OpenItem(m_hMyDocumentsRoot);
            hItem = m_hMyDocumentsRoot;
            sSearch = sRest;
            bDriveMode = FALSE;
        }
        else if (m_hMyComputerRoot)
        {
            OpenItem(m_hMyComputerRoot);
            hItem = m_hMyComputerRoot;
        }
    }

    // Tested on the caller's original path. For a bare drive such as "C:\", the single loop step
    // finds the drive item without selecting or opening it, and the final Select below makes it
    // the selection.
    const BOOL bSelectOnTheWay = !IsDrive(sPath);
    int nFound;
    while ((nFound = sSearch.Find(L'\\')) != -1)
    {
        CString sComponent = bDriveMode ? sSearch.Left(nFound + 1) : sSearch.Left(nFound);
        bDriveMode = FALSE;
        // No population happens here. Each parent was filled by the OpenItem of the previous step,
        // or of the special root chosen above.
        hItem = FindChildByName(hItem == TVI_ROOT ? nullptr : hItem, sComponent);
        if (!hItem)
        {
            ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
            return nullptr;
        }
        if (bSelectOnTheWay)
        {
            Select(hItem, TVGN_CARET);
            // The selection handler drops a folder that vanished; then there is no way on.
            if (GetSelectedItem() != hItem)
            {
                ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
                return nullptr;
            }
            OpenItem(hItem);
        }
        sSearch = sSearch.Mid(nFound + 1);
    }
    // If the last component is missing, the selection stays on the folder reached so far, and
    // expansion is cancelled. Example: with "C:\DATA\GONE.TXT" absent, DATA is selected and left
    // collapsed.
    if (!sSearch.IsEmpty())
    {
        HTREEITEM hLast = FindChildByName(hItem == TVI_ROOT ? nullptr : hItem, sSearch);
        if (hLast)
            hItem = hLast;
        else
            bExpanded = FALSE;
    }

    if (!hItem || hItem == TVI_ROOT)
    {
        ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
        return nullptr;
    }
    Select(hItem, TVGN_CARET);
    // Select can be refused or redirected by the selection handler, and then null is returned.
    if (GetSelectedItem() != hItem)
        hItem = nullptr;
    if (hItem && bExpanded)
    {
        if (HasChildrenFlag(hItem) && !GetChildItem(hItem))
            PopulateItem(hItem);
        Expand(hItem, TVE_EXPAND);
    }
    ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
    return hItem;
}

// ---------------------------------------------------------------------------------------------
// Path and item tests

BOOL CFileTreeCtrl::IsFile(const CString& sPath)
{
    // A path whose attributes come back as INVALID_FILE_ATTRIBUTES is neither a file nor a folder
    // here.
    DWORD dwAttributes = QueryAttributes(sPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL CFileTreeCtrl::IsFolder(const CString& sPath)
{
    DWORD dwAttributes = QueryAttributes(sPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL CFileTreeCtrl::IsDrive(const CString& sPath)
{
    // Only the exact form "X:\" counts. "C:" and "C:\DIR" do not, and the first character is not
    // checked.
    return sPath.GetLength() == 3 && sPath[1] == L':' && sPath[2] == L'\\';
}

BOOL CFileTreeCtrl::IsFileItem(HTREEITEM hItem)
{
    CFileTreeCtrlItemInfo* pItem = GetItemInfo(hItem);
    // Decided by the node type stored in the item info, not by the disk. Items without info give
    // FALSE.
    return pItem && pItem->NodeType == CFileTreeCtrlItemInfo::File;
}

BOOL CFileTreeCtrl::IsFolderItem(HTREEITEM hItem)
{
    CFileTreeCtrlItemInfo* pItem = GetItemInfo(hItem);
    return pItem && pItem->NodeType == CFileTreeCtrlItemInfo::Folder;
}

BOOL CFileTreeCtrl::IsDriveItem(HTREEITEM hItem)
{
    CFileTreeCtrlItemInfo* pItem = GetItemInfo(hItem);
    return pItem && pItem->NodeType == CFileTreeCtrlItemInfo::Drive;
}

BOOL CFileTreeCtrl::IsCompressed(const CString& sPath)
{
    // Drive roots are never reported as compressed, whatever attributes the root directory
    // returns.
    if (IsDrive(sPath))
        return FALSE;
    DWORD dwAttributes = QueryAttributes(sPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_COMPRESSED);
}

BOOL CFileTreeCtrl::IsCompressed(HTREEITEM hItem)
{
    // Goes through the stored full path, so an item without info tests an empty path.
    return IsCompressed(ItemToPath(hItem));
}

BOOL CFileTreeCtrl::IsEncrypted(const CString& sPath)
{
    // As with compression, a bare drive root is never reported as encrypted.
    if (IsDrive(sPath))
        return FALSE;
    DWORD dwAttributes = QueryAttributes(sPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_ENCRYPTED);
}

BOOL CFileTreeCtrl::IsEncrypted(HTREEITEM hItem)
{
    return IsEncrypted(ItemToPath(hItem));
}

BOOL CFileTreeCtrl::IsShared(const CString& sPath)
{
    // Delegates to the global share enumerator, which holds the share list.
    return g_ShareEnumerator.IsShared(sPath);
}

// ---------------------------------------------------------------------------------------------
// Icons

int CFileTreeCtrl::GetIconIndex(LPITEMIDLIST lpPIDL)
{
    SHFILEINFOW sfi = {};
    // Only the index is wanted, so no SHGFI_LINKOVERLAY: that flag matters only for an icon
    // handle, and under Wine it turns the index into the shortcut overlay's.
    ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(lpPIDL), 0, &sfi, sizeof(sfi),
                     SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    // Because the struct is zeroed, an iIcon the call leaves untouched reads as index 0.
    return sfi.iIcon;
}

int CFileTreeCtrl::GetIconIndex(const CString& sFilename)
{
    SHFILEINFOW sfi = {};
    ::SHGetFileInfoW(sFilename, 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    return sfi.iIcon;
}

int CFileTreeCtrl::GetIconIndex(HTREEITEM hItem)
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_IMAGE;
    item.hItem = hItem;
    // Reads the image the tree already holds for the item. The result is -1 if GetItem fails,
    // which keeps failure apart from the valid index 0.
    return GetItem(&item) ? item.iImage : -1;
}

int CFileTreeCtrl::GetSelIconIndex(LPITEMIDLIST lpPIDL)
{
    SHFILEINFOW sfi = {};
    ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(lpPIDL), 0, &sfi, sizeof(sfi),
                     SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
    return sfi.iIcon;
}

int CFileTreeCtrl::GetSelIconIndex(const CString& sFilename)
{
    SHFILEINFOW sfi = {};
    ::SHGetFileInfoW(sFilename, 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
    return sfi.iIcon;
}

int CFileTreeCtrl::GetSelIconIndex(HTREEITEM hItem)
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_SELECTEDIMAGE;
    item.hItem = hItem;
    return GetItem(&item) ? item.iSelectedImage : -1;
}

// ---------------------------------------------------------------------------------------------
// Drawing

BOOL CFileTreeCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pCustomDraw = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
    *pResult = 0;
    // Prepaint asks for a notification per item. Each item is then tinted at its own prepaint
    // stage, and everything else is drawn by default.
    switch (pCustomDraw->nmcd.dwDrawStage)
    {
    case CDDS_PREPAINT:
        *pResult = CDRF_NOTIFYITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT:
    {
        *pResult = CDRF_DODEFAULT;
        HTREEITEM hItem = reinterpret_cast<HTREEITEM>(pCustomDraw->nmcd.dwItemSpec);
        // Selected items keep the normal highlight colours, and no attribute queries are made
        // while the window is hidden. Each painted item costs one attribute lookup per colour
        // test.
        if (::IsWindowVisible(m_hWnd) && !(pCustomDraw->nmcd.uItemState & CDIS_SELECTED))
        {
            // Compressed takes precedence: an item that is both compressed and encrypted gets the
            // compressed colour.
            if (m_bShowCompressedColour && IsCompressed(hItem))
                pCustomDraw->clrText = m_crCompressed;
            else if (m_bShowEncryptedColour && IsEncrypted(hItem))
                pCustomDraw->clrText = m_crEncrypted;
        }
        break;
    }
    default:
        break;
    }
    return TRUE;
}
