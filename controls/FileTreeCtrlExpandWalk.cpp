// The walk of Expand Folder: depth first with a list of its own rather than by recursion, so that
// a deep tree cannot run out of stack. Links and junctions (reparse points; Wine reports a Unix
// link to a folder as one too) are not entered, as the file loader does not enter them: one that
// points back up would make the walk endless. A large branch takes many steps; between them the
// window paints and takes input, so the user can go on or stop it.
#include "FileTreeCtrlExpandWalk.h"

#include <algorithm>

#include "FileTreeCtrl.h"

namespace {

// The step timer (an id of the tree's), and how long one step may go on before the window gets
// its turn.
const UINT_PTR kStepTimer = 0x4642;
const DWORD kStepMs = 30;

}  // namespace

void CFileTreeCtrlExpandWalk::Start(HTREEITEM hItem, UINT nCode)
{
    Stop();
    if (!hItem || !::IsWindow(m_tree.m_hWnd))
        return;
    m_pending.assign(1, hItem);
    m_hTop = hItem;
    m_nCode = nCode;
    // A small branch is done at once, with no step left for later.
    Step();
    if (m_pending.empty())
        return;
    // A timer, not a posted message, brings the next step: its message comes only once no input
    // and no painting are waiting, so the window answers the user between any two steps. Set
    // with the shortest period, a step follows the last one as soon as the queue is empty.
    m_bTimer = m_tree.SetTimer(kStepTimer, USER_TIMER_MINIMUM, nullptr) != 0;
    if (!m_bTimer)
    {
        // No timer to be had: the branch is still expanded, in one go.
        while (!m_pending.empty())
            Step();
        return;
    }
    UpdateCursorShape();
}

void CFileTreeCtrlExpandWalk::Stop()
{
    m_pending.clear();
    m_hTop = nullptr;
    // A step that is running (something in it served messages) sees it and ends.
    m_hCurrent = nullptr;
    if (m_bTimer)
    {
        m_bTimer = FALSE;
        if (::IsWindow(m_tree.m_hWnd))
        {
            m_tree.KillTimer(kStepTimer);
            UpdateCursorShape();
        }
    }
}

void CFileTreeCtrlExpandWalk::Step()
{
    if (m_bInStep)
        return;
    m_bInStep = TRUE;
    const DWORD dwStart = ::GetTickCount();
    do
    {
        HTREEITEM hNext = m_pending.back();
        m_pending.pop_back();
        if (!m_tree.ItemHasChildren(hNext))
            continue;
        CFileTreeCtrlItemInfo* pItem = m_tree.GetItemInfo(hNext);
        if (hNext != m_hTop && pItem && !pItem->FullPath.IsEmpty())
        {
            const DWORD dwAttributes = m_tree.QueryAttributes(pItem->FullPath);
            if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                continue;
        }
        m_hCurrent = hNext;
        m_tree.Expand(hNext, m_nCode);
        // Removed while it was expanded, or the work was stopped meanwhile: nothing to go on with.
        if (m_hCurrent != hNext)
            continue;
        const size_t nFirst = m_pending.size();
        for (HTREEITEM hChild = m_tree.GetChildItem(hNext); hChild; hChild = m_tree.GetNextSiblingItem(hChild))
            m_pending.push_back(hChild);
        std::reverse(m_pending.begin() + static_cast<std::ptrdiff_t>(nFirst), m_pending.end());
    } while (!m_pending.empty() && ::GetTickCount() - dwStart < kStepMs);
    m_hCurrent = nullptr;
    m_bInStep = FALSE;
}

BOOL CFileTreeCtrlExpandWalk::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kStepTimer)
        return FALSE;
    // A step that serves messages (a box of the shell) gets no second step inside it: the list
    // can be empty for a moment there while the folder it took is being expanded.
    if (m_bInStep)
        return TRUE;
    if (!m_pending.empty())
        Step();
    if (m_pending.empty())
        Stop();
    return TRUE;
}

void CFileTreeCtrlExpandWalk::ForgetItem(HTREEITEM hItem)
{
    if (!m_pending.empty())
        m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), hItem), m_pending.end());
    if (m_hCurrent == hItem)
        m_hCurrent = nullptr;
    if (m_hTop == hItem)
        m_hTop = nullptr;
}

void CFileTreeCtrlExpandWalk::UpdateCursorShape()
{
    POINT pt;
    if (::GetCursorPos(&pt) && ::WindowFromPoint(pt) == m_tree.m_hWnd)
        m_tree.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_tree.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}
