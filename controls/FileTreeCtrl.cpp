// CFileTreeCtrl: construction, the item records and how the tree is filled (special folders,
// drives, folders and files, the network).
#include "FileTreeCtrl.h"
#include <algorithm>
#include "ShellItemCommands.h"
#include "ShareEnumerator.h"
#include "SystemImageList.h"
#include <commdlg.h>
#include <shellapi.h>
#include <stdlib.h>
#include <wchar.h>
#include <vector>

// Registered message numbers are the same for every window that registers the same name; this
// control's message map handles both of them.
const UINT WM_FILETREECTRLUPDATECHANGE = ::RegisterWindowMessageW(L"FileTreeCtrlUpdateChange");
const UINT WM_FILETREECTRLRENAMEREFUSED = ::RegisterWindowMessageW(L"FileTreeCtrlRenameRefused");

namespace {

// CFileFind::MatchesMask is true when any bit of the mask is set, so an entry carrying any one of
// these attributes is hidden by default.
const DWORD kDefaultHideFlags = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE;

// Adds exactly one backslash between folder and mask: "C:\" with "*.*" gives "C:\*.*", and
// "C:\Music" gives "C:\Music\*.*".
CString SearchPattern(const CString& sFolder, const CString& sMask)
{
    if (!sFolder.IsEmpty() && sFolder[sFolder.GetLength() - 1] == L'\\')
        return sFolder + sMask;
    return sFolder + L"\\" + sMask;
}

// Network enumeration lives in mpr.dll; it is loaded when first needed.
template <typename Fn>
Fn MprFunction(const char* pszName)
{
    // Each instantiation of this template has its own static handle, loaded on its first call. A
    // failed load is kept as null and is not retried.
    static HMODULE hMpr = ::LoadLibraryW(L"mpr.dll");
    if (!hMpr)
        return nullptr;
    // A missing export gives null, which the Net* wrappers turn into ERROR_NO_NETWORK.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(hMpr, pszName)));
}

}  // namespace

IMPLEMENT_DYNAMIC(CFileTreeCtrl, CTreeCtrl)

CObject* CFileTreeCtrl::CreateObject()
{
    return new CFileTreeCtrl;
}

// Notifications are reflected with the _EX form; the handlers return FALSE, so the parent window
// still receives them as well.
BEGIN_MESSAGE_MAP(CFileTreeCtrl, CTreeCtrl)
    ON_WM_INITMENUPOPUP()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_SETCURSOR()
    ON_WM_CONTEXTMENU()
    ON_NOTIFY_REFLECT_EX(NM_DBLCLK, OnDblClick)
    ON_NOTIFY_REFLECT_EX(TVN_ITEMEXPANDINGW, OnItemExpanding)
    ON_NOTIFY_REFLECT_EX(TVN_BEGINLABELEDITW, OnBeginLabelEdit)
    ON_NOTIFY_REFLECT_EX(TVN_ENDLABELEDITW, OnEndLabelEdit)
    ON_NOTIFY_REFLECT_EX(NM_RCLICK, OnRClick)
    ON_NOTIFY_REFLECT_EX(NM_CUSTOMDRAW, OnCustomDraw)
    ON_NOTIFY_REFLECT_EX(TVN_SELCHANGEDW, OnSelChanged)
    ON_NOTIFY_REFLECT_EX(TVN_DELETEITEMW, OnDeleteItem)
    ON_REGISTERED_MESSAGE(WM_FILETREECTRLUPDATECHANGE, OnUpdateChange)
    ON_REGISTERED_MESSAGE(WM_FILETREECTRLRENAMEREFUSED, OnRenameRefused)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------
// Construction

CFileTreeCtrl::CFileTreeCtrl()
    : m_bShowFiles(TRUE),
      m_hRoot(TVI_ROOT),
      m_hNetworkRoot(nullptr),
      m_hDesktop(nullptr),
      m_hMyDocumentsRoot(nullptr),
      m_hMyComputerRoot(nullptr),
      m_hProfileRoot(nullptr),
      m_hRootedFolder(nullptr),
      m_bShowMyComputer(TRUE),
      m_bShowDesktop(TRUE),
      m_bShowMyDocuments(TRUE),
      m_bShowProfile(FALSE),
      m_bAllowRename(FALSE),
      m_bAllowOpen(TRUE),
      m_bAllowProperties(TRUE),
      m_bAllowDelete(FALSE),
      m_bAllowCreateFolder(FALSE),
      m_dwDriveHideFlags(0),
      m_dwFileHideFlags(kDefaultHideFlags),
      m_dwFolderHideFlags(kDefaultHideFlags),
      m_crCompressed(RGB(0, 0, 255)),
      m_bShowCompressedColour(TRUE),
      m_crEncrypted(RGB(255, 0, 0)),
      m_bShowEncryptedColour(TRUE),
      m_nMaxHistory(20),
      m_bUpdatingHistorySelection(FALSE),
      m_bShowNetwork(TRUE),
      m_bShowSharedOverlay(TRUE),
      m_nExtensionMode(2),
      m_pMalloc(nullptr),
      m_pShellFolder(nullptr),
      m_bShellDriveNames(TRUE),
      m_bShowRootFolderItem(FALSE),
      m_nComputerIcon(-1),
      m_nSelectedComputerIcon(-1),
      m_bAutoRefresh(FALSE),
      m_dwNetworkItemTypes(RESOURCETYPE_ANY),
      m_pMonitoringThread(nullptr),
      m_MonitoringTerminateEvent(FALSE, FALSE)
{
    // The default mask lists every file; DisplayPath and HasChildren run one search per mask.
    m_FileMasks.Add(L"*.*");
    // 0xFFFFFFFF means no volume serial known for that drive letter, the same value that
    // GetStoredVolumeSerial returns for an index outside 0..25.
    for (DWORD& serial : m_dwMediaID)
        serial = 0xFFFFFFFF;

    // The local computer's icon is looked up through "\\NAME" and reused for every server in
    // DisplayNetwork. If the name cannot be read, both indexes stay -1 and each server's icon is
    // looked up on its own.
    wchar_t szComputer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD dwSize = MAX_COMPUTERNAME_LENGTH + 1;
    if (::GetComputerNameW(szComputer, &dwSize))
    {
        CString sComputer = CString(L"\\\\") + szComputer;
        m_nComputerIcon = GetIconIndex(sComputer);
        m_nSelectedComputerIcon = GetSelIconIndex(sComputer);
    }

    OSVERSIONINFOW osvi = {};
    osvi.dwOSVersionInfoSize = sizeof(osvi);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // From Windows 6.0 on, the user profile folder is shown in place of My Documents.
    if (::GetVersionExW(&osvi) && osvi.dwMajorVersion >= 6)
#pragma GCC diagnostic pop
    {
        m_bShowMyDocuments = FALSE;
        m_bShowProfile = TRUE;
    }
}

// Monitoring is stopped before the shell interfaces obtained in PreSubclassWindow are released.
CFileTreeCtrl::~CFileTreeCtrl()
{
    StopMonitoring();
    if (m_pShellFolder)
        m_pShellFolder->Release();
    if (m_pMalloc)
        m_pMalloc->Release();
}

// Interfaces already held are released before new ones are fetched, so subclassing again does not
// hold two of each. If a fetch fails the pointer stays null: GetShellDisplayName then returns the
// path unchanged, and ID lists are freed with CoTaskMemFree.
void CFileTreeCtrl::PreSubclassWindow()
{
    CTreeCtrl::PreSubclassWindow();
    if (m_pShellFolder)
        m_pShellFolder->Release();
    m_pShellFolder = nullptr;
    if (m_pMalloc)
        m_pMalloc->Release();
    m_pMalloc = nullptr;
    ::SHGetDesktopFolder(&m_pShellFolder);
    ::SHGetMalloc(&m_pMalloc);
}

// ---------------------------------------------------------------------------------------------
// Pure rules

int CFileTreeCtrl::NodeTypeRank(BYTE nNodeType)
{
    // Sibling order by kind: Profile, My Documents, My Computer, Network, then every other kind
    // (desktop, drives, folders), then files.
    switch (nNodeType)
    {
    case CFileTreeCtrlItemInfo::Profile: return 0;
    case CFileTreeCtrlItemInfo::MyDocuments: return 1;
    case CFileTreeCtrlItemInfo::MyComputer: return 2;
    case CFileTreeCtrlItemInfo::Network: return 3;
    case CFileTreeCtrlItemInfo::File: return 5;
    default: return 4;
    }
}

// Sort callback for SortChildrenCB; each lParam is an item's record. A missing record compares
// equal to anything. Otherwise the kind rank decides first and the name decides,
// case-insensitively, within a rank. For example, folder "b" (rank 4) comes before file "a" (rank
// 5).
int CALLBACK CFileTreeCtrl::CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM /*lParamSort*/)
{
    const auto* pItem1 = reinterpret_cast<const CFileTreeCtrlItemInfo*>(lParam1);
    const auto* pItem2 = reinterpret_cast<const CFileTreeCtrlItemInfo*>(lParam2);
    if (!pItem1 || !pItem2)
        return 0;
    int nRank1 = NodeTypeRank(pItem1->NodeType);
    int nRank2 = NodeTypeRank(pItem2->NodeType);
    if (nRank1 != nRank2)
        return nRank1 < nRank2 ? -1 : 1;
    return pItem1->ItemName.CompareNoCase(pItem2->ItemName);
}

// Bits of the hide flags: 1 removable, 2 fixed, 4 remote, 16 CD-ROM, 32 RAM disk. For example,
// 0x11 hides removable and CD-ROM drives. Any other drive type is never hidden.
BOOL CFileTreeCtrl::IsDriveTypeHidden(UINT nDriveType, DWORD dwDriveHideFlags)
{
    switch (nDriveType)
    {
    case DRIVE_REMOVABLE: return (dwDriveHideFlags & 1) != 0;
    case DRIVE_FIXED: return (dwDriveHideFlags & 2) != 0;
    case DRIVE_REMOTE: return (dwDriveHideFlags & 4) != 0;
    case DRIVE_CDROM: return (dwDriveHideFlags & 16) != 0;
    case DRIVE_RAMDISK: return (dwDriveHideFlags & 32) != 0;
    default: return FALSE;
    }
}

// Case-insensitive prefix split. With folder "C:\", path "C:\Music\A" gives rest "Music\A". With
// folder "C:\Music" the same path gives "A". A path equal to the folder gives an empty rest. An
// empty folder never matches.
BOOL CFileTreeCtrl::SplitPathPrefix(const CString& sPath, const CString& sFolder, CString& sRest)
{
    int nLen = sFolder.GetLength();
    if (nLen == 0 || sPath.GetLength() < nLen || sPath.Left(nLen).CompareNoCase(sFolder) != 0)
        return FALSE;
    if (sFolder[nLen - 1] == L'\\')
    {
        sRest = sPath.Mid(nLen);
        return TRUE;
    }
    if (sPath.GetLength() == nLen)
    {
        sRest.Empty();
        return TRUE;
    }
    // "C:\users\bobby" is not inside "C:\users\bob".
    if (sPath[nLen] != L'\\')
        return FALSE;
    sRest = sPath.Mid(nLen + 1);
    return TRUE;
}

BOOL CFileTreeCtrl::IsValidItemName(const CString& sName)
{
    if (sName.IsEmpty() || sName == L"." || sName == L"..")
        return FALSE;
    // A separator would move the item out of its folder; the others are not allowed in names.
    return sName.FindOneOf(L"\\/:*?\"<>|") == -1;
}

// Gives the letter's zero-based index, so "d:\x" gives 3. UNC paths and anything not starting with
// a letter and ':' give -1.
int CFileTreeCtrl::DriveIndex(const CString& sPath)
{
    if (sPath.GetLength() < 2 || sPath[1] != L':')
        return -1;
    wchar_t c = sPath[0];
    if (c >= L'a' && c <= L'z')
        c = static_cast<wchar_t>(c - L'a' + L'A');
    if (c < L'A' || c > L'Z')
        return -1;
    return c - L'A';
}

DWORD CFileTreeCtrl::GetStoredVolumeSerial(int nDrive) const
{
    return nDrive >= 0 && nDrive < 26 ? m_dwMediaID[nDrive] : 0xFFFFFFFF;
}

// ---------------------------------------------------------------------------------------------
// Platform hooks

UINT CFileTreeCtrl::QueryDriveType(const CString& sRoot)
{
    return ::GetDriveTypeW(sRoot);
}

DWORD CFileTreeCtrl::QueryAttributes(const CString& sPath)
{
    return ::GetFileAttributesW(sPath);
}

DWORD CFileTreeCtrl::QueryLogicalDrives()
{
    return ::GetLogicalDrives();
}

// Returns ERROR_NO_NETWORK when mpr.dll or the export is missing, which DisplayNetwork treats like
// any other failure.
DWORD CFileTreeCtrl::NetOpenEnum(DWORD dwScope, DWORD dwType, DWORD dwUsage,
                                 LPNETRESOURCEW pResource, LPHANDLE phEnum)
{
    typedef DWORD(WINAPI * Fn)(DWORD, DWORD, DWORD, LPNETRESOURCEW, LPHANDLE);
    Fn fn = MprFunction<Fn>("WNetOpenEnumW");
    return fn ? fn(dwScope, dwType, dwUsage, pResource, phEnum) : ERROR_NO_NETWORK;
}

DWORD CFileTreeCtrl::NetEnumResource(HANDLE hEnum, LPDWORD pdwCount, LPVOID pBuffer, LPDWORD pdwSize)
{
    typedef DWORD(WINAPI * Fn)(HANDLE, LPDWORD, LPVOID, LPDWORD);
    Fn fn = MprFunction<Fn>("WNetEnumResourceW");
    return fn ? fn(hEnum, pdwCount, pBuffer, pdwSize) : ERROR_NO_NETWORK;
}

DWORD CFileTreeCtrl::NetCloseEnum(HANDLE hEnum)
{
    typedef DWORD(WINAPI * Fn)(HANDLE);
    Fn fn = MprFunction<Fn>("WNetCloseEnum");
    return fn ? fn(hEnum) : ERROR_NO_NETWORK;
}

BOOL CFileTreeCtrl::ShellOpen(HWND hOwner, const CString& sPath, PCIDLIST_ABSOLUTE pidl)
{
    return ShellOpenItem(hOwner, sPath, pidl);
}

BOOL CFileTreeCtrl::ShellProperties(HWND hOwner, const CString& sPath, PCIDLIST_ABSOLUTE pidl)
{
    return ShellShowProperties(hOwner, sPath, pidl);
}

int CFileTreeCtrl::ShellFileOperation(SHFILEOPSTRUCTW* pOperation)
{
    return ::SHFileOperationW(pOperation);
}

// Shell dialogs are owned by the application's main window, or by no window when there is none.
HWND CFileTreeCtrl::ShellOwner() const
{
    CWnd* pMain = AfxGetMainWnd();
    return pMain ? pMain->GetSafeHwnd() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Options that rebuild the tree

void CFileTreeCtrl::SetShowFiles(BOOL bFiles)
{
    ::InterlockedExchange(reinterpret_cast<volatile LONG*>(&m_bShowFiles), bFiles);
    // The whole tree is rebuilt so that every listed folder follows the new setting.
    Refresh();
}

void CFileTreeCtrl::SetFileHideFlags(DWORD dwFileHideFlags)
{
    m_dwFileHideFlags = dwFileHideFlags;
    Refresh();
}

// The tree shows the system image list, so the indexes from GetIconIndex and GetSelIconIndex refer
// to it. Refresh does nothing until the window exists.
void CFileTreeCtrl::InitializeTree()
{
    ::SendMessageW(m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL,
                   reinterpret_cast<LPARAM>(g_SystemImageList.GetImageList()->GetSafeHandle()));
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Item records and flags

CFileTreeCtrlItemInfo* CFileTreeCtrl::GetItemInfo(HTREEITEM hItem) const
{
    // Neither null nor TVI_ROOT carries a record.
    if (!hItem || hItem == TVI_ROOT)
        return nullptr;
    return reinterpret_cast<CFileTreeCtrlItemInfo*>(GetItemData(hItem));
}

// A count of 1 shows an expand button before any child exists; the children are filled in when the
// item is expanded. A count of 0 removes the button.
void CFileTreeCtrl::SetChildrenFlag(HTREEITEM hItem, int nFlags)
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_CHILDREN;
    item.hItem = hItem;
    item.cChildren = nFlags;
    SetItem(&item);
}

// An item that cannot be read counts as having no children.
BOOL CFileTreeCtrl::HasChildrenFlag(HTREEITEM hItem)
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_CHILDREN;
    item.hItem = hItem;
    if (!GetItem(&item))
        return FALSE;
    return item.cChildren != 0;
}

BOOL CFileTreeCtrl::IsItemExpanded(HTREEITEM hItem)
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_STATE;
    item.hItem = hItem;
    item.stateMask = TVIS_EXPANDED;
    if (!GetItem(&item))
        return FALSE;
    return (item.state & TVIS_EXPANDED) != 0;
}

void CFileTreeCtrl::ClearChildrenFlagIfEmpty(HTREEITEM hParent)
{
    // Only a parent that really has no child item left loses its expand button.
    if (hParent && hParent != TVI_ROOT && !GetChildItem(hParent))
        SetChildrenFlag(hParent, 0);
}

void CFileTreeCtrl::OnTimer(UINT_PTR nIDEvent)
{
    // The Expand Folder walk consumes its own timer events; any other timer goes to the base
    // class.
    if (!m_expandWalk.OnTimer(nIDEvent))
        CTreeCtrl::OnTimer(nIDEvent);
}

BOOL CFileTreeCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The cursor that says "working, and still taking input" while Expand Folder has steps left.
    if (m_expandWalk.IsRunning() && nHitTest == HTCLIENT)
    {
        ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
        return TRUE;
    }
    return CTreeCtrl::OnSetCursor(pWnd, nHitTest, message);
}

// Used after every item is gone. m_hRoot falls back to TVI_ROOT, so top-level inserts go to the
// tree's root.
void CFileTreeCtrl::ResetSpecialItems()
{
    m_hRoot = TVI_ROOT;
    m_hNetworkRoot = nullptr;
    m_hDesktop = nullptr;
    m_hMyDocumentsRoot = nullptr;
    m_hMyComputerRoot = nullptr;
    m_hProfileRoot = nullptr;
    m_hRootedFolder = nullptr;
}

void CFileTreeCtrl::ForgetItem(HTREEITEM hItem)
{
    // A removed item's handle must not be selected again or taken for a special item.
    if (m_hHistoryStepFrom == hItem)
        m_hHistoryStepFrom = nullptr;
    // Both history lists are walked backwards, so RemoveAt does not skip the entry that moves into
    // the freed place, and every duplicate of the handle is removed.
    for (int i = static_cast<int>(m_PrevItems.GetSize()) - 1; i >= 0; i--)
        if (m_PrevItems[i] == hItem)
            m_PrevItems.RemoveAt(i);
    for (int i = static_cast<int>(m_NextItems.GetSize()) - 1; i >= 0; i--)
        if (m_NextItems[i] == hItem)
            m_NextItems.RemoveAt(i);
    if (m_hRoot == hItem)
        m_hRoot = TVI_ROOT;
    if (m_hNetworkRoot == hItem)
        m_hNetworkRoot = nullptr;
    if (m_hDesktop == hItem)
        m_hDesktop = nullptr;
    if (m_hMyDocumentsRoot == hItem)
        m_hMyDocumentsRoot = nullptr;
    if (m_hMyComputerRoot == hItem)
        m_hMyComputerRoot = nullptr;
    if (m_hProfileRoot == hItem)
        m_hProfileRoot = nullptr;
    if (m_hRootedFolder == hItem)
        m_hRootedFolder = nullptr;
}

BOOL CFileTreeCtrl::IsSpecialItem(HTREEITEM hItem) const
{
    return hItem == m_hRoot || hItem == m_hDesktop || hItem == m_hMyDocumentsRoot ||
           hItem == m_hProfileRoot || hItem == m_hMyComputerRoot || hItem == m_hNetworkRoot;
}

// ---------------------------------------------------------------------------------------------
// Building the tree

void CFileTreeCtrl::Refresh()
{
    // Before the window exists there is no tree to rebuild.
    if (!::IsWindow(m_hWnd))
        return;
    // The items of a running Expand Folder go away with the rebuild.
    StopExpandBranch();
    CWaitCursor wait;
    ::SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
    // Paired with EndHistoryStep at the end, so the deletions and the reselection happen inside
    // one step.
    BeginHistoryStep();

    CString sSelectedPath;
    BOOL bWasExpanded = FALSE;
    // The selection is kept by path and expanded state because its handle dies with
    // DeleteAllItems.
    HTREEITEM hSelected = GetSelectedItem();
    if (hSelected)
    {
        sSelectedPath = ItemToPath(hSelected);
        bWasExpanded = IsItemExpanded(hSelected);
    }

    // The history survives the rebuild: its entries are noted by path (the special items without
    // one by which of them they are) and found again in the new tree.
    struct HistoryEntry
    {
        // Index into the six-handle array of the lambdas below, or -1 for an ordinary item found
        // again by path.
        int nSpecial;
        CString sPath;
    };
    // The array's order must match the one in find below. A My Computer entry, for example, is
    // noted as 1 and comes back as the new m_hMyComputerRoot.
    auto special = [this](HTREEITEM hItem) {
        const HTREEITEM specials[] = {m_hDesktop, m_hMyComputerRoot, m_hNetworkRoot, m_hProfileRoot,
                                      m_hMyDocumentsRoot, m_hRootedFolder};
        for (int i = 0; i < 6; i++)
            if (hItem && hItem == specials[i])
                return i;
        return -1;
    };
    auto note = [&](const CArray<HTREEITEM, HTREEITEM>& list) {
        std::vector<HistoryEntry> entries;
        for (INT_PTR i = 0; i < list.GetSize(); i++)
            entries.push_back({special(list[i]), ItemToPath(list[i])});
        return entries;
    };
    // The history is noted before the items go, because deleting each item runs OnDeleteItem, and
    // ForgetItem there removes its handle from both lists.
    const std::vector<HistoryEntry> back = note(m_PrevItems), forward = note(m_NextItems);

    g_ShareEnumerator.Refresh();
    StopMonitoring();

    // Each deleted item raises TVN_DELETEITEM, and OnDeleteItem frees its record.
    DeleteAllItems();
    ResetSpecialItems();

    // A rooted tree shows only the contents of m_sRootFolder, or a single item for it, at the top
    // level.
    if (!m_sRootFolder.IsEmpty())
    {
        DisplayPath(m_sRootFolder, TVI_ROOT, FALSE, TRUE);
    }
    else
    {
        // Without the check for children, the Desktop item always gets an expand button. It
        // becomes m_hRoot, so the special folders and the desktop's own contents are inserted
        // under it.
        if (m_bShowDesktop)
        {
            auto* pItem = new CFileTreeCtrlItemInfo;
            pItem->NodeType = CFileTreeCtrlItemInfo::Desktop;
            int nIcon = 0, nSelIcon = 0;
            LPITEMIDLIST pidl = nullptr;
            if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &pidl)) && pidl)
            {
                SHFILEINFOW sfi = {};
                if (::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &sfi, sizeof(sfi),
                                     SHGFI_PIDL | SHGFI_DISPLAYNAME))
                    pItem->ItemName = sfi.szDisplayName;
                wchar_t szPath[MAX_PATH] = {};
                if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, 0, szPath)))
                {
                    pItem->FullPath = szPath;
                    m_sDesktopPath = szPath;
                }
                nIcon = GetIconIndex(pidl);
                nSelIcon = GetSelIconIndex(pidl);
                // ID lists are freed with the shell allocator when there is one, otherwise with
                // CoTaskMemFree.
                if (m_pMalloc)
                    m_pMalloc->Free(pidl);
                else
                    ::CoTaskMemFree(pidl);
            }
            // If the insert fails, InsertFileItem has already deleted pItem, and m_hRoot stays
            // TVI_ROOT.
            HTREEITEM hDesktop = InsertFileItem(TVI_ROOT, pItem, FALSE, nIcon, nSelIcon, FALSE);
            if (hDesktop)
            {
                m_hDesktop = hDesktop;
                m_hRoot = hDesktop;
            }
        }
        DisplaySpecialFolders();
        // The desktop folder's contents are added beside the special items without deleting them.
        // DisplayPath then sorts all of m_hRoot's children, so Profile, My Documents, My Computer
        // and Network come before the desktop's folders and files.
        if (!m_sDesktopPath.IsEmpty())
            DisplayPath(m_sDesktopPath, m_hRoot, FALSE, FALSE);
    }

    // Special entries map straight to the new special handles. Other entries are looked up by
    // path, and an entry that cannot be found is dropped from the restored list.
    auto find = [&](const HistoryEntry& entry) -> HTREEITEM {
        const HTREEITEM specials[] = {m_hDesktop, m_hMyComputerRoot, m_hNetworkRoot, m_hProfileRoot,
                                      m_hMyDocumentsRoot, m_hRootedFolder};
        if (entry.nSpecial >= 0)
            return specials[entry.nSpecial];
        return entry.sPath.IsEmpty() ? nullptr : WalkToPath(entry.sPath, TRUE);
    };
    auto restore = [&](const std::vector<HistoryEntry>& entries, CArray<HTREEITEM, HTREEITEM>& list) {
        list.RemoveAll();
        for (const HistoryEntry& entry : entries)
            if (HTREEITEM hItem = find(entry))
                list.Add(hItem);
    };
    restore(back, m_PrevItems);
    restore(forward, m_NextItems);

    // The old selection is sought again by path, expanded again if it was expanded before.
    if (!sSelectedPath.IsEmpty())
        SetSelectedPath(sSelectedPath, bWasExpanded);

    EndHistoryStep();
    ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
}

// Inserts under m_hRoot, always with an expand button. When pPath is null (My Computer, Network)
// FullPath stays empty; PopulateItem recognises those items by their handles instead.
HTREEITEM CFileTreeCtrl::InsertSpecialFolder(int nFolder, BYTE nNodeType, CString* pPath)
{
    auto* pItem = new CFileTreeCtrlItemInfo;
    pItem->NodeType = nNodeType;
    int nIcon = 0, nSelIcon = 0;
    LPITEMIDLIST pidl = nullptr;
    if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, nFolder, &pidl)) && pidl)
    {
        SHFILEINFOW sfi = {};
        if (::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &sfi, sizeof(sfi),
                             SHGFI_PIDL | SHGFI_DISPLAYNAME))
            pItem->ItemName = sfi.szDisplayName;
        if (pPath)
        {
            wchar_t szPath[MAX_PATH] = {};
            if (SUCCEEDED(::SHGetFolderPathW(nullptr, nFolder, nullptr, 0, szPath)))
            {
                pItem->FullPath = szPath;
                *pPath = szPath;
            }
        }
        nIcon = GetIconIndex(pidl);
        nSelIcon = GetSelIconIndex(pidl);
        if (m_pMalloc)
            m_pMalloc->Free(pidl);
        else
            ::CoTaskMemFree(pidl);
    }
    return InsertFileItem(m_hRoot, pItem, FALSE, nIcon, nSelIcon, FALSE);
}

void CFileTreeCtrl::DisplaySpecialFolders()
{
    if (m_bShowProfile)
        m_hProfileRoot = InsertSpecialFolder(CSIDL_PROFILE, CFileTreeCtrlItemInfo::Profile, &m_sProfilePath);
    if (m_bShowMyDocuments)
        m_hMyDocumentsRoot =
            InsertSpecialFolder(CSIDL_PERSONAL, CFileTreeCtrlItemInfo::MyDocuments, &m_sMyDocumentsPath);
    // Without a My Computer item, the drives are listed directly under the root.
    if (m_bShowMyComputer)
        m_hMyComputerRoot = InsertSpecialFolder(CSIDL_DRIVES, CFileTreeCtrlItemInfo::MyComputer, nullptr);
    else
        DisplayDrives(m_hRoot, FALSE);
    if (m_bShowNetwork)
        m_hNetworkRoot = InsertSpecialFolder(CSIDL_NETWORK, CFileTreeCtrlItemInfo::Network, nullptr);
}

// Bit i of the logical drive mask is drive 'A' + i; for example, 0x0C gives C: and D:. Each drive
// that is not hidden by type is checked for children as it is inserted.
void CFileTreeCtrl::DisplayDrives(HTREEITEM hParent, BOOL bUseSetRedraw)
{
    CWaitCursor wait;
    if (bUseSetRedraw)
        ::SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
    DWORD dwDrives = QueryLogicalDrives();
    for (int i = 0; i < 26; i++)
    {
        if (!(dwDrives & (1u << i)))
            continue;
        CString sRoot;
        sRoot.Format(L"%c:\\", static_cast<wchar_t>(L'A' + i));
        if (!IsDriveVisible(sRoot))
            continue;
        auto* pItem = new CFileTreeCtrlItemInfo;
        pItem->FullPath = sRoot;
        pItem->ItemName = sRoot;
        pItem->NodeType = CFileTreeCtrlItemInfo::Drive;
        BOOL bShared = m_bShowSharedOverlay && IsShared(sRoot);
        InsertFileItem(hParent, pItem, bShared, GetIconIndex(sRoot), GetSelIconIndex(sRoot), TRUE);
    }
    if (bUseSetRedraw)
        ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
}

BOOL CFileTreeCtrl::IsDriveVisible(const CString& sDrive)
{
    return !IsDriveTypeHidden(QueryDriveType(sDrive), m_dwDriveHideFlags);
}

// Lists sPath under hParent: first its visible folders from a "*.*" search, then the visible files
// matching each mask. Afterwards it sorts all of hParent's children with CompareItems.
void CFileTreeCtrl::DisplayPath(const CString& sPath, HTREEITEM hParent, BOOL bUseSetRedraw,
                                BOOL bDeleteExistingSiblings)
{
    CWaitCursor wait;
    if (bUseSetRedraw)
        ::SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);

    if (bDeleteExistingSiblings)
    {
        HTREEITEM hChild;
        // The loop stops if a delete fails; otherwise GetChildItem would keep returning the same
        // item.
        while ((hChild = GetChildItem(hParent)) != nullptr)
            if (!DeleteItem(hChild))
                break;
    }

    // In this case sPath is not read. One item for the root folder is inserted and expanded, and
    // the expansion fills it through OnItemExpanding and PopulateItem.
    if (m_bShowRootFolderItem && hParent == m_hRoot)
    {
        auto* pItem = new CFileTreeCtrlItemInfo;
        pItem->FullPath = m_sRootFolder;
        pItem->ItemName = m_sRootFolder;
        pItem->NodeType = CFileTreeCtrlItemInfo::Folder;
        m_hRootedFolder = InsertFileItem(m_hRoot, pItem, FALSE, GetIconIndex(m_sRootFolder),
                                         GetSelIconIndex(m_sRootFolder), TRUE);
        if (m_hRootedFolder)
            Expand(m_hRootedFolder, TVE_EXPAND);
    }
    else
    {
        int nInserted = 0;
        CFileFind find;
        BOOL bFind = find.FindFile(SearchPattern(sPath, L"*.*"));
        while (bFind)
        {
            // CFileFind needs FindNextFile before the first entry can be read. The returned flag
            // says whether another entry follows, so the last entry is still handled in this pass.
            bFind = find.FindNextFile();
            if (find.MatchesMask(FILE_ATTRIBUTE_DIRECTORY) && IsFolderVisible(find))
            {
                auto* pItem = new CFileTreeCtrlItemInfo;
                pItem->FullPath = find.GetFilePath();
                pItem->ItemName = find.GetFileName();
                pItem->NodeType = CFileTreeCtrlItemInfo::Folder;
                BOOL bShared = m_bShowSharedOverlay && IsShared(pItem->FullPath);
                CString sItemPath = pItem->FullPath;
                if (InsertFileItem(hParent, pItem, bShared, GetIconIndex(sItemPath),
                                   GetSelIconIndex(sItemPath), TRUE))
                    nInserted++;
            }
        }
        find.Close();

        for (INT_PTR m = 0; m < m_FileMasks.GetSize(); m++)
        {
            bFind = find.FindFile(SearchPattern(sPath, m_FileMasks[m]));
            while (bFind)
            {
                bFind = find.FindNextFile();
                if (!find.MatchesMask(FILE_ATTRIBUTE_DIRECTORY) && IsFileVisible(find))
                {
                    auto* pItem = new CFileTreeCtrlItemInfo;
                    pItem->FullPath = find.GetFilePath();
                    pItem->ItemName = find.GetFileName();
                    pItem->NodeType = CFileTreeCtrlItemInfo::File;
                    CString sItemPath = pItem->FullPath;
                    if (InsertFileItem(hParent, pItem, FALSE, GetIconIndex(sItemPath),
                                       GetSelIconIndex(sItemPath), TRUE))
                        nInserted++;
                }
            }
            find.Close();
        }

        TVSORTCB tvsort = {};
        tvsort.hParent = hParent;
        tvsort.lpfnCompare = CompareItems;
        tvsort.lParam = 0;
        SortChildrenCB(&tvsort);

        // A folder with nothing visible loses its expand button; the root never does.
        if (nInserted == 0 && hParent != m_hRoot)
            SetChildrenFlag(hParent, 0);
    }

    if (bUseSetRedraw)
        ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
}

BOOL CFileTreeCtrl::IsFolderVisible(CFileFind& find)
{
    // IsDots skips "." and "..".
    return find.IsDirectory() && !find.IsDots() && !find.MatchesMask(m_dwFolderHideFlags);
}

BOOL CFileTreeCtrl::IsFileVisible(CFileFind& find)
{
    return m_bShowFiles && !find.IsDirectory() && !find.MatchesMask(m_dwFileHideFlags);
}

BOOL CFileTreeCtrl::IsNetworkItemVisible(CFileTreeCtrlItemInfo* /*pItem*/)
{
    return TRUE;
}

BOOL CFileTreeCtrl::HasChildren(const CString& sPath)
{
    // Removable drives are reported as having children without being read. When the method returns
    // early from a search, CFileFind's destructor closes the search.
    if (IsRemovable(sPath))
        return TRUE;
    CFileFind find;
    BOOL bFind = find.FindFile(SearchPattern(sPath, L"*.*"));
    while (bFind)
    {
        bFind = find.FindNextFile();
        if (IsFolderVisible(find))
            return TRUE;
    }
    find.Close();
    for (INT_PTR m = 0; m < m_FileMasks.GetSize(); m++)
    {
        bFind = find.FindFile(SearchPattern(sPath, m_FileMasks[m]));
        while (bFind)
        {
            bFind = find.FindNextFile();
            if (IsFileVisible(find))
                return TRUE;
        }
        find.Close();
    }
    return FALSE;
}

HTREEITEM CFileTreeCtrl::InsertFileItem(HTREEITEM hParent, CFileTreeCtrlItemInfo* pItem, BOOL bShared,
                                        int nIcon, int nSelIcon, BOOL bCheckForChildren)
{
    CString sText;
    // Drive items take the shell's display name when m_bShellDriveNames is set; every other item
    // is named by MakeDisplayName.
    if (IsDrive(pItem->FullPath) && m_bShellDriveNames)
        sText = GetShellDisplayName(pItem->FullPath);
    else
        sText = MakeDisplayName(pItem);

    TVINSERTSTRUCTW tvis = {};
    tvis.hParent = hParent;
    tvis.hInsertAfter = TVI_LAST;
    tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    tvis.item.pszText = const_cast<LPWSTR>(sText.GetString());
    tvis.item.iImage = nIcon;
    tvis.item.iSelectedImage = nSelIcon;
    tvis.item.lParam = reinterpret_cast<LPARAM>(pItem);
    // With the check off, the item always gets an expand button. With it on, the folder is
    // searched now, and the button is shown only if something visible is there.
    tvis.item.cChildren = bCheckForChildren ? (HasChildren(pItem->FullPath) ? 1 : 0) : 1;
    if (bShared)
    {
        tvis.item.mask |= TVIF_STATE;
        tvis.item.stateMask = TVIS_OVERLAYMASK;
        // Overlay image 1 of the tree's image list marks a shared item.
        tvis.item.state = INDEXTOOVERLAYMASK(1);
    }
    HTREEITEM hItem = InsertItem(&tvis);
    // The tree owns the record only once the item exists.
    if (!hItem)
        delete pItem;
    return hItem;
}

// Mode 0 always drops a file's extension, rebuilding the name without it, so "song.mp3" becomes
// "song". Mode 2 uses GetFileTitleW's title and marks the extension hidden only when that title
// differs from the name. Any other mode shows the name as it is.
CString CFileTreeCtrl::MakeDisplayName(CFileTreeCtrlItemInfo* pItem)
{
    CString sName = pItem->ItemName;
    if (m_nExtensionMode == 0)
    {
        if (IsFile(pItem->FullPath))
        {
            wchar_t szDrive[_MAX_DRIVE], szDir[_MAX_DIR], szFname[_MAX_FNAME], szExt[_MAX_EXT];
            if (_wsplitpath_s(pItem->ItemName, szDrive, _MAX_DRIVE, szDir, _MAX_DIR, szFname,
                              _MAX_FNAME, szExt, _MAX_EXT) == 0)
            {
                wchar_t szPath[_MAX_PATH];
                if (_wmakepath_s(szPath, _MAX_PATH, szDrive, szDir, szFname, nullptr) == 0)
                    sName = szPath;
            }
            pItem->ExtensionHidden = 1;
        }
    }
    else if (m_nExtensionMode == 2)
    {
        if (IsFile(pItem->FullPath))
        {
            wchar_t szTitle[_MAX_PATH] = {};
            if (::GetFileTitleW(pItem->ItemName, szTitle, _MAX_PATH) == 0)
            {
                pItem->ExtensionHidden = pItem->ItemName.CompareNoCase(szTitle) != 0;
                sName = szTitle;
            }
        }
    }
    else
    {
        pItem->ExtensionHidden = 0;
    }
    return sName;
}

// The path is parsed from the desktop folder into an ID list whose shell display name is used. Any
// failure leaves the path itself as the name.
CString CFileTreeCtrl::GetShellDisplayName(const CString& sPath)
{
    CString sName = sPath;
    if (!m_pShellFolder)
        return sName;
    LPITEMIDLIST pidl = nullptr;
    if (FAILED(m_pShellFolder->ParseDisplayName(nullptr, nullptr, const_cast<LPWSTR>(sPath.GetString()),
                                                nullptr, &pidl, nullptr)) ||
        !pidl)
        return sName;
    SHFILEINFOW sfi = {};
    if (::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &sfi, sizeof(sfi), SHGFI_PIDL | SHGFI_DISPLAYNAME))
        sName = sfi.szDisplayName;
    if (m_pMalloc)
        m_pMalloc->Free(pidl);
    else
        ::CoTaskMemFree(pidl);
    return sName;
}

// Fills an item on first expansion, in this order of tests: the root of an unrooted tree, My
// Computer, the Network root, network containers that are not reachable folders, and then
// file-system folders.
void CFileTreeCtrl::PopulateItem(HTREEITEM hItem)
{
    if (hItem == m_hRoot && m_sRootFolder.IsEmpty())
    {
        DisplaySpecialFolders();
        if (!m_sDesktopPath.IsEmpty())
            DisplayPath(m_sDesktopPath, m_hRoot, FALSE, FALSE);
        return;
    }
    if (hItem && hItem == m_hMyComputerRoot)
    {
        CWaitCursor wait;
        DisplayDrives(hItem, FALSE);
        return;
    }
    if (hItem && hItem == m_hNetworkRoot)
    {
        CWaitCursor wait;
        DisplayNetwork(hItem);
        return;
    }
    CFileTreeCtrlItemInfo* pItem = GetItemInfo(hItem);
    if (!pItem)
        return;
    if (pItem->NetResource && !IsFolder(pItem->FullPath))
    {
        CWaitCursor wait;
        DisplayNetwork(hItem);
        return;
    }
    // Items without a path (a network entry without a UNC name, for example) get nothing.
    if (pItem->FullPath.IsEmpty())
        return;
    CString sPath = pItem->FullPath;
    // CheckRemovableMedia is TRUE for every drive type other than removable and CD-ROM. For
    // removable and CD-ROM drives it is TRUE only when the volume can be read.
    if (CheckRemovableMedia(sPath))
    {
        // The media is there but the folder is gone: the item is removed, and its parent loses its
        // expand button if the item was the parent's last child.
        if (!IsFolder(sPath))
        {
            HTREEITEM hParent = GetParentItem(hItem);
            DeleteItem(hItem);
            ClearChildrenFlagIfEmpty(hParent);
        }
        else if (!GetChildItem(hItem))
        {
            DisplayPath(sPath, hItem, TRUE, TRUE);
        }
    }
    else if (hItem != m_hRoot)
    {
        CWaitCursor wait;
        // There is no readable media: the item is collapsed, its children are dropped, and its
        // expand button is removed.
        Expand(hItem, TVE_COLLAPSE | TVE_COLLAPSERESET);
        SetChildrenFlag(hItem, 0);
    }
}

BOOL CFileTreeCtrl::IsRemovable(const CString& sPath)
{
    if (!IsDrive(sPath))
        return FALSE;
    UINT nType = QueryDriveType(sPath);
    return nType == DRIVE_REMOVABLE || nType == DRIVE_CDROM;
}

BOOL CFileTreeCtrl::GetVolumeSerial(const CString& sDrive, DWORD* pdwSerial)
{
    return ::GetVolumeInformationW(sDrive, nullptr, 0, pdwSerial, nullptr, nullptr, nullptr, 0);
}

// For a removable or CD-ROM drive, the current volume serial is stored under the drive letter, or
// 0xFFFFFFFF when no volume could be read.
BOOL CFileTreeCtrl::CheckRemovableMedia(const CString& sPath)
{
    UINT nType = QueryDriveType(sPath);
    if (nType != DRIVE_REMOVABLE && nType != DRIVE_CDROM)
        return TRUE;
    DWORD dwSerial = 0xFFFFFFFF;
    BOOL bOk = GetVolumeSerial(sPath, &dwSerial);
    int nDrive = DriveIndex(sPath);
    if (nDrive >= 0)
        m_dwMediaID[nDrive] = bOk ? dwSerial : 0xFFFFFFFF;
    return bOk;
}

HTREEITEM CFileTreeCtrl::CopyItem(HTREEITEM hItem, HTREEITEM htiNewParent, HTREEITEM htiAfter)
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    item.hItem = hItem;
    if (!GetItem(&item))
        return nullptr;
    CString sText = GetItemText(hItem);
    auto* pOld = reinterpret_cast<CFileTreeCtrlItemInfo*>(item.lParam);
    // The copy gets its own record through the copy constructor, because OnDeleteItem deletes the
    // record of each item separately.
    CFileTreeCtrlItemInfo* pNew = pOld ? new CFileTreeCtrlItemInfo(*pOld) : nullptr;

    TVINSERTSTRUCTW tvis = {};
    tvis.hParent = htiNewParent;
    tvis.hInsertAfter = htiAfter;
    tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    tvis.item.pszText = const_cast<LPWSTR>(sText.GetString());
    tvis.item.iImage = item.iImage;
    tvis.item.iSelectedImage = item.iSelectedImage;
    tvis.item.cChildren = item.cChildren;
    tvis.item.lParam = reinterpret_cast<LPARAM>(pNew);
    HTREEITEM hNew = InsertItem(&tvis);
    if (!hNew)
        delete pNew;
    return hNew;
}

// Copies depth-first, appending children in their order. A child that fails to copy is skipped
// together with its subtree.
HTREEITEM CFileTreeCtrl::CopyBranch(HTREEITEM htiBranch, HTREEITEM htiNewParent, HTREEITEM htiAfter)
{
    HTREEITEM hNew = CopyItem(htiBranch, htiNewParent, htiAfter);
    if (!hNew)
        return nullptr;
    for (HTREEITEM hChild = GetChildItem(htiBranch); hChild; hChild = GetNextSiblingItem(hChild))
        CopyBranch(hChild, hNew, TVI_LAST);
    return hNew;
}

// ---------------------------------------------------------------------------------------------
// Network

BOOL CFileTreeCtrl::DisplayNetwork(HTREEITEM hParent)
{
    CFileTreeCtrlItemInfo* pParentInfo = GetItemInfo(hParent);
    LPNETRESOURCEW pResource = pParentInfo ? pParentInfo->NetResource : nullptr;
    HANDLE hEnum = nullptr;
    // Under the Network root there is no record, so the enumeration starts from RESOURCE_CONTEXT.
    // Below a network item it enumerates that item's resource with RESOURCE_GLOBALNET.
    if (NetOpenEnum(pResource ? RESOURCE_GLOBALNET : RESOURCE_CONTEXT, m_dwNetworkItemTypes, 0,
                    pResource, &hEnum) != NO_ERROR)
        return FALSE;

    BOOL bGotChildren = FALSE;
    // Batches start at 16 KiB. The loop ends on any result other than NO_ERROR and
    // ERROR_MORE_DATA, including the end of the enumeration.
    DWORD dwBufferSize = 0x4000;
    BYTE* pBuffer = nullptr;
    // Read batch after batch until the enumeration says there is no more.
    for (;;)
    {
        delete[] pBuffer;
        pBuffer = new BYTE[dwBufferSize];
        // 0xFFFFFFFF asks for as many entries as fit in the buffer.
        DWORD dwCount = 0xFFFFFFFF;
        DWORD dwSize = dwBufferSize;
        DWORD dwResult = NetEnumResource(hEnum, &dwCount, pBuffer, &dwSize);
        if (dwResult == ERROR_MORE_DATA)
        {
            // The buffer grows to twice the larger of the reported need and its current size; for
            // example, 16384 with a need of 20000 becomes 40000. Growth stops at 64 MiB
            // (0x4000000), or if doubling wraps around.
            DWORD dwNext = (dwSize > dwBufferSize ? dwSize : dwBufferSize) * 2;
            if (dwNext > 0x4000000 || dwNext <= dwBufferSize)
                break;
            dwBufferSize = dwNext;
            continue;
        }
        if (dwResult != NO_ERROR)
            break;

        const NETRESOURCEW* pEntries = reinterpret_cast<const NETRESOURCEW*>(pBuffer);
        for (DWORD i = 0; i < dwCount; i++)
        {
            const NETRESOURCEW& entry = pEntries[i];
            // A remote name such as "\\server" becomes path "\\server" and name "server". An entry
            // without a remote name is named by its comment and has no path.
            CString sName = entry.lpRemoteName ? entry.lpRemoteName : L"";
            if (sName.IsEmpty())
                sName = entry.lpComment ? entry.lpComment : L"";
            CString sPath;
            if (sName.GetLength() >= 2 && sName[0] == L'\\' && sName[1] == L'\\')
            {
                sPath = sName;
                sName = sName.Mid(2);
            }
            auto* pItem = new CFileTreeCtrlItemInfo;
            pItem->NetResource = CFileTreeCtrlItemInfo::CopyNetResource(&entry);
            pItem->FullPath = sPath;
            pItem->ItemName = sName;
            pItem->NodeType = CFileTreeCtrlItemInfo::Network;

            // A share is named by its own name, the part after the server's.
            if (entry.dwDisplayType == RESOURCEDISPLAYTYPE_SHARE)
            {
                // A share "\\server\music" keeps only "music" as its name.
                int nSlash = pItem->ItemName.ReverseFind(L'\\');
                if (nSlash != -1)
                    pItem->ItemName = pItem->ItemName.Mid(nSlash + 1);
            }
            // An item that is not shown still counts as a child found.
            if (!IsNetworkItemVisible(pItem))
            {
                delete pItem;
                bGotChildren = TRUE;
                continue;
            }
            if (entry.dwDisplayType == RESOURCEDISPLAYTYPE_SHARE)
            {
                // Shares are checked for children like folders. Servers and other containers
                // always get an expand button.
                InsertFileItem(hParent, pItem, FALSE, GetIconIndex(sPath), GetSelIconIndex(sPath), TRUE);
            }
            else if (entry.dwDisplayType == RESOURCEDISPLAYTYPE_SERVER)
            {
                if (m_nComputerIcon != -1 && m_nSelectedComputerIcon != -1)
                {
                    InsertFileItem(hParent, pItem, FALSE, m_nComputerIcon, m_nSelectedComputerIcon, FALSE);
                }
                else
                {
                    CString sServer = CString(L"\\\\") + sName;
                    InsertFileItem(hParent, pItem, FALSE, GetIconIndex(sServer), GetSelIconIndex(sServer), FALSE);
                }
            }
            else
            {
                // Domains and other containers take the Network folder's icon, or 0xFFFF when that
                // folder cannot be located.
                int nIcon = 0xFFFF, nSelIcon = 0xFFFF;
                LPITEMIDLIST pidl = nullptr;
                if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_NETWORK, &pidl)) && pidl)
                {
                    nIcon = GetIconIndex(pidl);
                    nSelIcon = GetSelIconIndex(pidl);
                    if (m_pMalloc)
                        m_pMalloc->Free(pidl);
                    else
                        ::CoTaskMemFree(pidl);
                }
                InsertFileItem(hParent, pItem, FALSE, nIcon, nSelIcon, FALSE);
            }
            bGotChildren = TRUE;
        }
    }
    NetCloseEnum(hEnum);
    delete[] pBuffer;
    return bGotChildren;
}

// ---------------------------------------------------------------------------------------------
// Notifications and messages

BOOL CFileTreeCtrl::IsStrictAncestor(HTREEITEM hAncestor, HTREEITEM hItem) const
{
    if (!hAncestor || !hItem)
        return FALSE;
    // The item itself is not its own ancestor; only its parents up to the top level are checked.
    for (HTREEITEM hUp = GetParentItem(hItem); hUp; hUp = GetParentItem(hUp))
        if (hUp == hAncestor)
            return TRUE;
    return FALSE;
}

BOOL CFileTreeCtrl::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pNMTreeView = reinterpret_cast<NM_TREEVIEWW*>(pNMHDR);
    HTREEITEM hItem = pNMTreeView->itemNew.hItem;
    UINT nAction = pNMTreeView->action & 0x0003;  // the action without its modifier bits
    if (nAction == TVE_EXPAND)
    {
        // Children are filled in lazily: only an item showing an expand button but holding no
        // child item yet is populated.
        if (HasChildrenFlag(hItem) && !GetChildItem(hItem))
            PopulateItem(hItem);
    }
    else if (nAction == TVE_COLLAPSE)
    {
        // A collapse the user makes while Expand Folder runs ends it.
        if (!m_expandWalk.IsInStep())
            StopExpandBranch();
        CWaitCursor wait;
        // The selection cannot stay in the branch that goes away: it moves to the collapsed item
        // here, with the usual selection-change notification, so that the owner follows it.
        // Windows moves it and notifies by itself; Wine moves it without a notification.
        if (IsStrictAncestor(hItem, GetSelectedItem()))
        {
            Select(hItem, TVGN_CARET);
            // Selecting removes an item whose folder has vanished: then there is nothing left to
            // collapse, and the tree must not go on with the removed item.
            if (GetSelectedItem() != hItem)
            {
                *pResult = TRUE;
                // A TRUE result stops the tree from acting on the collapse.
                return FALSE;
            }
        }
        // TVE_COLLAPSERESET removes the children, and OnDeleteItem frees their records, so the
        // next expansion reads the folder again. For shares and non-network items, the children
        // flag in force before the collapse is put back, so the expand button stays.
        BOOL bHadChildren = HasChildrenFlag(hItem);
        Expand(hItem, TVE_COLLAPSE | TVE_COLLAPSERESET);
        CFileTreeCtrlItemInfo* pItem = GetItemInfo(hItem);
        BOOL bNetworkNonShare = pItem && pItem->NodeType == CFileTreeCtrlItemInfo::Network &&
                                (!pItem->NetResource ||
                                 pItem->NetResource->dwDisplayType != RESOURCEDISPLAYTYPE_SHARE);
        if (!bNetworkNonShare)
            SetChildrenFlag(hItem, bHadChildren);
    }
    *pResult = 0;
    return FALSE;
}

BOOL CFileTreeCtrl::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pNMTreeView = reinterpret_cast<NM_TREEVIEWW*>(pNMHDR);
    HTREEITEM hItem = pNMTreeView->itemOld.hItem;
    if (hItem && hItem != TVI_ROOT)
    {
        // Every way an item goes (DeleteItem, DeleteAllItems, collapse with reset) arrives here,
        // so each record is freed exactly once.
        delete reinterpret_cast<CFileTreeCtrlItemInfo*>(pNMTreeView->itemOld.lParam);
        if (GetSelectedItem() == hItem)
            m_hDeletedSelection = hItem;
        ForgetItem(hItem);
        // Expand Folder must not come back to a removed item.
        m_expandWalk.ForgetItem(hItem);
    }
    *pResult = 0;
    return FALSE;
}

void CFileTreeCtrl::OnDestroy()
{
    // The Expand Folder walk and monitoring stop first. The items are then deleted while the
    // window still exists, so that every record is freed through OnDeleteItem.
    StopExpandBranch();
    StopMonitoring();
    DeleteAllItems();
    ResetSpecialItems();
    CTreeCtrl::OnDestroy();
}
