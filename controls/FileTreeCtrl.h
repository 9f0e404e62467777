// CFileTreeCtrl: a tree view of the shell's folder hierarchy (Desktop, special folders, drives,
// network), filled on demand, with the user operations, a selection history and an optional
// change watcher. Every operation is virtual, so a derived class changes the whole control by
// overriding one of them.
#pragma once
#include <afxwin.h>
#include <atomic>
#include <afxcmn.h>
#include <afxmt.h>
#include <afxtreectrl.h>
#include <afxfilefind.h>
#include <shlobj.h>
#include <winnetwk.h>
#include "FileTreeCtrlExpandWalk.h"
#include "FileTreeCtrlItemInfo.h"

// Registered message that the change watcher posts to the tree.
extern const UINT WM_FILETREECTRLUPDATECHANGE;
// Posted to the tree itself after a refused rename, to say why once the label edit has ended.
extern const UINT WM_FILETREECTRLRENAMEREFUSED;

class CFileTreeCtrl : public CTreeCtrl
{
public:
    CFileTreeCtrl();
    ~CFileTreeCtrl() override;
    DECLARE_DYNAMIC(CFileTreeCtrl)
    // Dynamic creation: a new tree with the default options.
    static CObject* CreateObject();

public:

    // Virtual operations, in the order of their slots.
    virtual CString ItemToPath(HTREEITEM hItem) const;
    virtual HTREEITEM PathToItem(const CString& sPath) const;
    virtual BOOL IsFile(const CString& sPath);
    virtual BOOL IsFileItem(HTREEITEM hItem);
    virtual BOOL IsFolder(const CString& sPath);
    virtual BOOL IsFolderItem(HTREEITEM hItem);
    virtual BOOL IsDrive(const CString& sPath);
    virtual BOOL IsDriveItem(HTREEITEM hItem);
    virtual BOOL IsCompressed(const CString& sPath);
    virtual BOOL IsCompressed(HTREEITEM hItem);
    virtual BOOL IsEncrypted(const CString& sPath);
    virtual BOOL IsEncrypted(HTREEITEM hItem);
    virtual BOOL IsShared(const CString& sPath);
    virtual BOOL Rename(HTREEITEM hItem);
    virtual BOOL ShowProperties(HTREEITEM hItem);
    virtual BOOL Delete(HTREEITEM hItem);
    virtual BOOL Open(HTREEITEM hItem);
    virtual HTREEITEM CreateFolder(HTREEITEM hParentItem, CString& sNewFolder);
    virtual void InitializeTree();
    virtual BOOL UpOneLevel();
    virtual void Refresh();
    virtual BOOL Back();
    virtual BOOL CanBack() const;
    virtual BOOL Forward();
    virtual BOOL CanForward() const;
    virtual int GetMaxHistory() const;
    virtual void SetMaxHistory(int nMaxHistory);
    virtual void DisplayPath(const CString& sPath, HTREEITEM hParent, BOOL bUseSetRedraw = TRUE,
                             BOOL bDeleteExistingSiblings = TRUE);
    virtual void DisplayDrives(HTREEITEM hParent, BOOL bUseSetRedraw = TRUE);
    virtual int GetIconIndex(LPITEMIDLIST lpPIDL);
    virtual int GetIconIndex(HTREEITEM hItem);
    virtual int GetIconIndex(const CString& sFilename);
    virtual int GetSelIconIndex(LPITEMIDLIST lpPIDL);
    virtual int GetSelIconIndex(HTREEITEM hItem);
    virtual int GetSelIconIndex(const CString& sFilename);
    virtual BOOL HasChildren(const CString& sPath);
    virtual BOOL HasChildWithText(HTREEITEM hParent, const CString& sText);
    virtual HTREEITEM InsertFileItem(HTREEITEM hParent, CFileTreeCtrlItemInfo* pItem, BOOL bShared,
                                     int nIcon, int nSelIcon, BOOL bCheckForChildren);
    virtual HTREEITEM FindChildByName(HTREEITEM hParent, const CString& sName) const;
    virtual BOOL IsRemovable(const CString& sPath);
    virtual HTREEITEM CopyItem(HTREEITEM hItem, HTREEITEM htiNewParent,
                               HTREEITEM htiAfter = TVI_LAST);
    virtual HTREEITEM CopyBranch(HTREEITEM htiBranch, HTREEITEM htiNewParent,
                                 HTREEITEM htiAfter = TVI_LAST);
    virtual BOOL IsFileVisible(CFileFind& find);
    virtual BOOL IsFolderVisible(CFileFind& find);
    virtual BOOL IsDriveVisible(const CString& sDrive);
    virtual BOOL IsNetworkItemVisible(CFileTreeCtrlItemInfo* pItem);
    virtual BOOL CanMonitor(const CString& sPath);
    virtual void StartMonitoring(const CString& sPath);
    virtual UINT MonitoringThread();
    virtual void StopMonitoring();
    virtual BOOL GetVolumeSerial(const CString& sDrive, DWORD* pdwSerial);
    virtual BOOL CheckRemovableMedia(const CString& sPath);
    virtual void OnSelectionChanged(NM_TREEVIEWW* pNMTreeView, const CString& sPath);
    virtual BOOL DisplayNetwork(HTREEITEM hParent);
    virtual CString GetShellDisplayName(const CString& sPath);
    virtual CString GetNewFolderName(const CString& sParent);
    virtual void DisplaySpecialFolders();

    // The platform calls the tree makes, as overridable hooks (a derived class can answer for
    // drives, attributes, the network and the shell).
    virtual UINT QueryDriveType(const CString& sRoot);
    virtual DWORD QueryAttributes(const CString& sPath);
    virtual DWORD QueryLogicalDrives();
    virtual DWORD NetOpenEnum(DWORD dwScope, DWORD dwType, DWORD dwUsage, LPNETRESOURCEW pResource,
                              LPHANDLE phEnum);
    virtual DWORD NetEnumResource(HANDLE hEnum, LPDWORD pdwCount, LPVOID pBuffer, LPDWORD pdwSize);
    virtual DWORD NetCloseEnum(HANDLE hEnum);
    // Open and the property sheet of an item: by its path, or, for an item without one (My
    // Computer, the network), by the shell's item list of it.
    virtual BOOL ShellOpen(HWND hOwner, const CString& sPath, PCIDLIST_ABSOLUTE pidl);
    virtual BOOL ShellProperties(HWND hOwner, const CString& sPath, PCIDLIST_ABSOLUTE pidl);
    virtual int ShellFileOperation(SHFILEOPSTRUCTW* pOperation);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Non-virtual operations.
    void SetShowFiles(BOOL bFiles);
    BOOL GetShowFiles() const { return m_bShowFiles; }
    void SetFileHideFlags(DWORD dwFileHideFlags);
    DWORD GetFileHideFlags() const { return m_dwFileHideFlags; }
    CString GetSelectedPath();
    HTREEITEM SetSelectedPath(const CString& sPath, BOOL bExpanded = FALSE);
    // Expand Folder: applies nCode to the item and to every folder below it. It goes a bounded
    // step at a time while the window keeps taking input; Esc, a new Expand Folder, a collapse, a
    // selection change, a rename or a refresh stops it, and what is expanded by then stays.
    // The walk itself is CFileTreeCtrlExpandWalk's.
    void ExpandBranch(HTREEITEM hItem, UINT nCode) { m_expandWalk.Start(hItem, nCode); }
    void StopExpandBranch() { m_expandWalk.Stop(); }
    // TRUE while an Expand Folder has folders left to expand.
    BOOL IsExpandingBranch() const { return m_expandWalk.IsRunning(); }
    BOOL IsItemExpanded(HTREEITEM hItem);
    BOOL HasChildrenFlag(HTREEITEM hItem);
    void SetChildrenFlag(HTREEITEM hItem, int nFlags);
    void PopulateItem(HTREEITEM hItem);
    CString MakeDisplayName(CFileTreeCtrlItemInfo* pItem);
    BOOL RenameSelected();
    BOOL ShowPropertiesSelected();
    BOOL OpenSelected();
    BOOL DeleteSelected();
    CFileTreeCtrlItemInfo* GetItemInfo(HTREEITEM hItem) const;
    // TRUE when hItem lies somewhere below hAncestor (not hAncestor itself).
    BOOL IsStrictAncestor(HTREEITEM hAncestor, HTREEITEM hItem) const;

    // Read-only views for the owner and for tests.
    HTREEITEM GetRootTreeItem() const { return m_hRoot; }
    HTREEITEM GetDesktopItem() const { return m_hDesktop; }
    HTREEITEM GetMyDocumentsItem() const { return m_hMyDocumentsRoot; }
    HTREEITEM GetMyComputerItem() const { return m_hMyComputerRoot; }
    HTREEITEM GetProfileItem() const { return m_hProfileRoot; }
    HTREEITEM GetNetworkItem() const { return m_hNetworkRoot; }
    const CString& GetDesktopPath() const { return m_sDesktopPath; }
    const CString& GetProfilePath() const { return m_sProfilePath; }
    const CString& GetMyDocumentsPath() const { return m_sMyDocumentsPath; }
    const CArray<HTREEITEM, HTREEITEM>& GetBackHistory() const { return m_PrevItems; }
    const CArray<HTREEITEM, HTREEITEM>& GetForwardHistory() const { return m_NextItems; }
    DWORD GetStoredVolumeSerial(int nDrive) const;
    const CString& GetMonitoringPath() const { return m_sMonitoringPath; }
    BOOL IsMonitoring() const { return m_pMonitoringThread != nullptr; }
    // TRUE once the watcher has its watch on the folder: changes from then on are seen.
    BOOL IsWatchInPlace() const { return m_bWatchInPlace.load(); }

    // Pure rules the tree is built on.
    static int CALLBACK CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
    static int NodeTypeRank(BYTE nNodeType);
    static BOOL IsDriveTypeHidden(UINT nDriveType, DWORD dwDriveHideFlags);
    // TRUE when sPath lies inside (or is) sFolder: the folder is followed by '\' or the end.
    // On success sRest receives what follows the folder and its separator.
    static BOOL SplitPathPrefix(const CString& sPath, const CString& sFolder, CString& sRest);
    // A typed name is accepted only when it is a plain single path component.
    static BOOL IsValidItemName(const CString& sName);
    // Index 0..25 of a path's drive letter, or -1 when it does not start with one.
    static int DriveIndex(const CString& sPath);

public:
    CString m_sRootFolder;

protected:
    CString m_sMyDocumentsPath;
    CString m_sProfilePath;
    CString m_sDesktopPath;

public:
    BOOL m_bShowFiles;

protected:
    HTREEITEM m_hRoot;
    HTREEITEM m_hNetworkRoot;
    HTREEITEM m_hDesktop;
    HTREEITEM m_hMyDocumentsRoot;
    HTREEITEM m_hMyComputerRoot;
    HTREEITEM m_hProfileRoot;
    HTREEITEM m_hRootedFolder;

public:
    BOOL m_bShowMyComputer;
    BOOL m_bShowDesktop;
    BOOL m_bShowMyDocuments;
    BOOL m_bShowProfile;
    BOOL m_bAllowRename;
    BOOL m_bAllowOpen;
    BOOL m_bAllowProperties;
    BOOL m_bAllowDelete;
    BOOL m_bAllowCreateFolder;
    DWORD m_dwDriveHideFlags;
    DWORD m_dwFileHideFlags;
    DWORD m_dwFolderHideFlags;
    CStringArray m_FileMasks;
    COLORREF m_crCompressed;
    BOOL m_bShowCompressedColour;
    COLORREF m_crEncrypted;
    BOOL m_bShowEncryptedColour;

protected:
    CArray<HTREEITEM, HTREEITEM> m_PrevItems;
    CArray<HTREEITEM, HTREEITEM> m_NextItems;
    int m_nMaxHistory;
    BOOL m_bUpdatingHistorySelection;

public:
    BOOL m_bShowNetwork;
    BOOL m_bShowSharedOverlay;
    int m_nExtensionMode;

protected:
    DWORD m_dwMediaID[26];
    IMalloc* m_pMalloc;
    IShellFolder* m_pShellFolder;

public:
    BOOL m_bShellDriveNames;
    BOOL m_bShowRootFolderItem;

protected:
    int m_nComputerIcon;
    int m_nSelectedComputerIcon;

public:
    BOOL m_bAutoRefresh;
    DWORD m_dwNetworkItemTypes;

protected:
    CString m_sMonitoringPath;
    CWinThread* m_pMonitoringThread;
    CEvent m_MonitoringTerminateEvent;
    std::atomic<BOOL> m_bWatchInPlace{FALSE};
    // The selected item while the tree deletes it: the selection change that follows must not
    // put the dead handle into the history.
    HTREEITEM m_hDeletedSelection = nullptr;
    // The folder that Create Folder has just made and whose first label edit runs: a refused
    // name removes it again (it is still empty), so that no unwanted "New Folder" stays.
    HTREEITEM m_hJustCreated = nullptr;
    // What the posted WM_FILETREECTRLRENAMEREFUSED reports, and the folder it removes.
    CString m_sRenameRefusal;
    HTREEITEM m_hRefusedNewFolder = nullptr;
    HTREEITEM m_hHistoryStepFrom = nullptr;
    int m_nHistoryStepDepth = 0;
    BOOL m_bHistoryStepWasUpdating = FALSE;

    // Expand Folder's walk, with its step timer (WM_TIMER) and the items it still has to visit.
    CFileTreeCtrlExpandWalk m_expandWalk{*this};

    void PreSubclassWindow() override;

    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg BOOL OnDblClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnUpdateChange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRenameRefused(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    static UINT MonitoringThreadEntry(LPVOID pParam);
    void ResetSpecialItems();
    void ForgetItem(HTREEITEM hItem);
    void ClearChildrenFlagIfEmpty(HTREEITEM hParent);
    HTREEITEM FindServerParent(HTREEITEM hFindFrom) const;
    HTREEITEM InsertSpecialFolder(int nFolder, BYTE nNodeType, CString* pPath);
    BOOL OpenItem(HTREEITEM hItem);
    // The shell's item list of an item that has no path (free with CoTaskMemFree); none for
    // every other item.
    PIDLIST_ABSOLUTE ShellItemListOf(HTREEITEM hItem) const;
    // Open or Properties on an item when the tree allows it, through the overridable shell call.
    using ShellCommand = BOOL (CFileTreeCtrl::*)(HWND, const CString&, PCIDLIST_ABSOLUTE);
    BOOL ShellCommandOnItem(HTREEITEM hItem, BOOL bAllowed, ShellCommand pfnCommand);
    void AddToHistory(HTREEITEM hItem);
    // One history step for an operation that selects items on its way (a path lookup, a delete,
    // a refresh): the changes inside are not recorded; at the end the item selected before goes
    // to the back history when the operation ended elsewhere and that item still exists.
    void BeginHistoryStep();
    void EndHistoryStep();
    // The walk of SetSelectedPath, selecting each folder on the way.
    HTREEITEM SelectPathOnTheWay(const CString& sPath, BOOL bExpanded);
    // The item of a path; with bPopulate, items on the way that were never filled are filled.
    HTREEITEM WalkToPath(const CString& sPath, BOOL bPopulate);
    // Fills the Desktop again when collapsing it took away the special items below it.
    void RestoreDesktopChildren();
    HTREEITEM PopValidHistory(CArray<HTREEITEM, HTREEITEM>& list);
    // One step back or forward: selects the newest valid item of `from`; the item left goes on `to`.
    BOOL StepHistory(CArray<HTREEITEM, HTREEITEM>& from, CArray<HTREEITEM, HTREEITEM>& to);
    BOOL IsSpecialItem(HTREEITEM hItem) const;
    // Strip the root folder (and find where a lookup starts); FALSE when the path lies outside.
    BOOL StripRootFolder(CString& sPath, bool bForSelect, HTREEITEM* phResult) const;
    HWND ShellOwner() const;
    void PauseMonitoring(BOOL& bWasMonitoring, CString& sFolder);
    void ResumeMonitoring(BOOL bWasMonitoring, const CString& sFolder);
};
