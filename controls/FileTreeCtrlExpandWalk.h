// CFileTreeCtrlExpandWalk: the walk of Expand Folder (CFileTreeCtrl::ExpandBranch), which expands
// an item and every folder below it a bounded step at a time, so that the window keeps taking
// input and the user can stop it. The tree owns one walk, starts and stops it, and hands it its
// step timer and the items it removes.
#pragma once
#include <afxwin.h>
#include <afxcmn.h>
#include <vector>

class CFileTreeCtrl;

class CFileTreeCtrlExpandWalk
{
public:
    explicit CFileTreeCtrlExpandWalk(CFileTreeCtrl& tree) : m_tree(tree) {}
    CFileTreeCtrlExpandWalk(const CFileTreeCtrlExpandWalk&) = delete;
    CFileTreeCtrlExpandWalk& operator=(const CFileTreeCtrlExpandWalk&) = delete;

    // Applies nCode to hItem and to every folder below it, after stopping a walk that runs. A
    // small branch is done at once; a larger one goes on in steps brought by a timer of the tree.
    void Start(HTREEITEM hItem, UINT nCode);
    // Ends the walk; what is expanded by then stays.
    void Stop();
    // TRUE while folders are left to expand.
    BOOL IsRunning() const { return !m_pending.empty(); }
    // TRUE while a step is expanding: the collapses and selection changes that its own expanding
    // causes in the tree must not stop the walk, as the user's own do.
    BOOL IsInStep() const { return m_bInStep; }
    // The tree's WM_TIMER: runs the next step when nIDEvent is the walk's timer. FALSE for any
    // other timer, which the tree handles itself.
    BOOL OnTimer(UINT_PTR nIDEvent);
    // An item leaves the tree: the walk must not come back to it.
    void ForgetItem(HTREEITEM hItem);

private:
    // One step: folders until the step's time is up (at least one).
    void Step();
    // Shows the cursor for the current state at once when the mouse rests over the tree.
    void UpdateCursorShape();

    CFileTreeCtrl& m_tree;
    // The items still to be expanded (the next one at the back), the item the walk started at,
    // the item the running step is expanding, and the code applied.
    std::vector<HTREEITEM> m_pending;
    HTREEITEM m_hTop = nullptr;
    HTREEITEM m_hCurrent = nullptr;
    UINT m_nCode = TVE_EXPAND;
    BOOL m_bInStep = FALSE;
    BOOL m_bTimer = FALSE;
};
