// CMyDropTarget: file drops from the shell onto the file list.
#include "MyDropTarget.h"
#include <shellapi.h>
#include <commctrl.h>
#include <vector>
#include "AppShared.h"

// The shell's drag-image helper is optional: a failed creation leaves m_pDropHelper NULL and
// m_bDropHelper FALSE, and each handler then skips it.
CMyDropTarget::CMyDropTarget(CWnd* pListWnd)
    : m_pOwnerWnd(NULL), m_bAccept(FALSE), m_pListWnd(pListWnd), m_pDropHelper(NULL), m_bDropHelper(FALSE)
{
    // Without the shell's helper drops still work, only without drag images.
    if (SUCCEEDED(::CoCreateInstance(CLSID_DragDropHelper, NULL, CLSCTX_INPROC_SERVER, IID_IDropTargetHelper,
                                     reinterpret_cast<void**>(&m_pDropHelper))) &&
        m_pDropHelper)
        m_bDropHelper = TRUE;
    else
        m_pDropHelper = NULL;
}

CMyDropTarget::~CMyDropTarget()
{
    if (m_pDropHelper)
        m_pDropHelper->Release();
    m_pDropHelper = NULL;
}

DROPEFFECT CMyDropTarget::EffectForData(COleDataObject* pDataObject) const
{
    // Drags carrying the internal drag format are refused; only shell file lists (CF_HDROP) are
    // taken, and only as a copy.
    if (!pDataObject || pDataObject->IsDataAvailable((CLIPFORMAT)g_cfInternalDrag))
        return DROPEFFECT_NONE;
    return pDataObject->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

POINT CMyDropTarget::ToScreen(CWnd* pWnd, CPoint point) const
{
    POINT screen = {point.x, point.y};
    // Points are mapped from the window the drag event names, else from the owner; with neither
    // they pass through unchanged.
    HWND window = pWnd ? pWnd->m_hWnd : (m_pOwnerWnd ? m_pOwnerWnd->m_hWnd : NULL);
    if (window)
        ::ClientToScreen(window, &screen);
    return screen;
}

DROPEFFECT CMyDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    (void)dwKeyState;
    DROPEFFECT effect = EffectForData(pDataObject);
    if (m_bDropHelper)
    {
        POINT screen = ToScreen(pWnd, point);
        m_pDropHelper->DragEnter(pWnd ? pWnd->m_hWnd : NULL, pDataObject->GetIDataObject(FALSE), &screen, effect);
    }
    return effect;
}

DROPEFFECT CMyDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    (void)dwKeyState;
    DROPEFFECT effect = EffectForData(pDataObject);
    // The in-list test maps from the owner window, while the helper below gets the point as
    // ToScreen maps it.
    POINT screen = {point.x, point.y};
    if (m_pOwnerWnd && m_pOwnerWnd->m_hWnd)
        ::ClientToScreen(m_pOwnerWnd->m_hWnd, &screen);
    if (effect != DROPEFFECT_NONE)
    {
        RECT listRect = {};
        // Outside the list window's screen rectangle, or with no list, nothing may drop even where
        // the data is accepted.
        if (!m_pListWnd || !m_pListWnd->m_hWnd || !::GetWindowRect(m_pListWnd->m_hWnd, &listRect) ||
            !::PtInRect(&listRect, screen))
            effect = DROPEFFECT_NONE;
    }
    if (m_bDropHelper)
    {
        POINT helperPoint = ToScreen(pWnd, point);
        m_pDropHelper->DragOver(&helperPoint, effect);
    }
    return effect;
}

BOOL CMyDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    // The files are read before the helper's Drop clears the drag image.
    BOOL result = ReadDroppedFiles(pDataObject);
    if (m_bDropHelper)
    {
        POINT screen = ToScreen(pWnd, point);
        m_pDropHelper->Drop(pDataObject->GetIDataObject(FALSE), &screen, dropEffect);
    }
    return result;
}

void CMyDropTarget::OnDragLeave(CWnd* pWnd)
{
    (void)pWnd;
    if (m_bDropHelper)
        m_pDropHelper->DragLeave();
}

BOOL CMyDropTarget::ReadDroppedFiles(COleDataObject* pDataObject)
{
    // GetGlobalData gives a block that this code owns and frees on every path.
    HGLOBAL block = pDataObject ? pDataObject->GetGlobalData(CF_HDROP) : NULL;
    if (!block)
        return FALSE;
    HDROP drop = (HDROP)::GlobalLock(block);
    if (!drop)
    {
        ::GlobalFree(block);
        return FALSE;
    }
    // With m_bAccept off the drop is taken but nothing is posted.
    if (m_bAccept)
    {
        CStringArray* pPaths = new CStringArray;
        // The index 0xFFFFFFFF asks for the number of files rather than a name.
        const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, NULL, 0);
        for (UINT i = 0; i < count; ++i)
        {
            // Ask for each name's length so that long paths arrive whole.
            const UINT length = ::DragQueryFileW(drop, i, NULL, 0);
            if (length == 0)
                continue;
            std::vector<WCHAR> name(length + 1);
            if (::DragQueryFileW(drop, i, name.data(), length + 1) == 0)
                continue;
            LVFINDINFOW find = {};
            find.flags = LVFI_STRING;
            find.psz = name.data();
            LRESULT found = -1;
            if (m_pListWnd && m_pListWnd->m_hWnd)
                found = ::SendMessageW(m_pListWnd->m_hWnd, LVM_FINDITEMW, (WPARAM)-1, (LPARAM)&find);
            if (found == -1)
                pPaths->Add(CString(name.data()));
        }
        // A failed post would leave the list with nobody to free it.
        if (!m_pOwnerWnd || !m_pOwnerWnd->m_hWnd ||
            !::PostMessageW(m_pOwnerWnd->m_hWnd, WM_FILES_DROPPED, (WPARAM)pPaths, 0))
            delete pPaths;
    }
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    // TRUE once the data was read, whether or not any path was new.
    return TRUE;
}
