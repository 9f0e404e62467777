// CListDrawSwitch: the file list's drawing off and on.
#include "ListDrawSwitch.h"
#include "BufferedPaint.h"

CListDrawSwitch::CListDrawSwitch(CWnd& list, UINT nStepMessage)
    : m_list(list), m_nStepMessage(nStepMessage), m_bOn(TRUE), m_nOffs(0)
{
}

void CListDrawSwitch::SwitchOff()
{
    ++m_nOffs;
    m_bOn = FALSE;
    m_list.DefWindowProc(WM_SETREDRAW, FALSE, 0);
}

void CListDrawSwitch::SwitchOn()
{
    m_bOn = TRUE;
    m_list.DefWindowProc(WM_SETREDRAW, TRUE, 0);
}

BOOL CListDrawSwitch::SwitchOnInSteps()
{
    if (m_bOn)
        return FALSE;
    m_bOn = TRUE;
    SwitchListViewOnUnseen();
    ::PostMessageW(m_list.m_hWnd, m_nStepMessage, m_nOffs, 1);
    return TRUE;
}

void CListDrawSwitch::TakePostedStep(WPARAM wParam, LPARAM lParam)
{
    // Dropped when drawing was switched off since it was posted.
    if ((UINT)wParam != m_nOffs || !m_bOn)
        return;
    const int step = (int)lParam;
    if (DrawStep(step))
        ::PostMessageW(m_list.m_hWnd, m_nStepMessage, wParam, step + 1);
}

BOOL CListDrawSwitch::BeginDrawWhileOff()
{
    if (m_bOn)
        return FALSE;
    // On for the steps only: the SwitchOff after them ends it, and counts as any switch off.
    m_bOn = TRUE;
    SwitchListViewOnUnseen();
    return TRUE;
}

void CListDrawSwitch::SwitchListViewOnUnseen()
{
    // Switching drawing on makes the list view lay out its scroll bars for all the rows, and each
    // would be drawn as it is set and again as the frame changes; it also works out its rows' size
    // at its first paint with rows, and sets its scroll bars again then. Hidden from drawing by
    // the system's own WM_SETREDRAW meanwhile, with that first paint done into one pixel, the
    // list is drawn once, in the steps that follow.
    const HWND hwnd = m_list.m_hWnd;
    ::DefWindowProcW(hwnd, WM_SETREDRAW, FALSE, 0);
    m_list.DefWindowProc(WM_SETREDRAW, TRUE, 0);  // the list view's own
    PrintIntoOnePixel();
    ::DefWindowProcW(hwnd, WM_SETREDRAW, TRUE, 0);
    ::RedrawWindow(hwnd, NULL, NULL, RDW_VALIDATE | RDW_NOFRAME | RDW_ALLCHILDREN);
}

void CListDrawSwitch::PrintIntoOnePixel()
{
    HBITMAP bitmap = CreateDibSection32(1, 1);
    HDC dc = bitmap ? ::CreateCompatibleDC(NULL) : NULL;
    if (dc)
    {
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        ::SendMessageW(m_list.m_hWnd, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
    }
    if (bitmap)
        ::DeleteObject(bitmap);
}

BOOL CListDrawSwitch::DrawStep(int nStep)
{
    const HWND hwnd = m_list.m_hWnd;
    if (nStep == 1)
    {
        ::SendMessageW(hwnd, WM_NCPAINT, 1, 0);
        return TRUE;
    }
    if (nStep < 2 + kHeaderParts)
    {
        // The header draws only the items in the area asked for: its own parts, left to right.
        const HWND header = (HWND)::SendMessageW(hwnd, LVM_GETHEADER, 0, 0);
        if (header)
        {
            RECT whole;
            ::GetClientRect(header, &whole);
            const int width = whole.right - whole.left, part = nStep - 2;
            RECT area = whole;
            area.left = whole.left + width * part / kHeaderParts;
            if (part + 1 < kHeaderParts)
                area.right = whole.left + width * (part + 1) / kHeaderParts;
            ::RedrawWindow(header, &area, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        return TRUE;
    }
    // The rows below the header only: the header is a child window over the top of the client
    // area, and a band drawn there without it (the list does not clip its children) would paint
    // the list's background over the header's names.
    RECT client;
    ::GetClientRect(hwnd, &client);
    const HWND header = (HWND)::SendMessageW(hwnd, LVM_GETHEADER, 0, 0);
    if (header && ::IsWindowVisible(header))
    {
        RECT below;
        ::GetWindowRect(header, &below);
        ::MapWindowPoints(NULL, hwnd, reinterpret_cast<POINT*>(&below), 2);
        if (below.bottom > client.top)
            client.top = below.bottom < client.bottom ? below.bottom : client.bottom;
    }
    const int height = client.bottom - client.top, band = nStep - 2 - kHeaderParts;
    RECT area = client;
    area.top = client.top + height * band / kBands;
    if (band + 1 < kBands)
        area.bottom = client.top + height * (band + 1) / kBands;
    ::RedrawWindow(hwnd, &area, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOCHILDREN);
    return band + 1 < kBands;
}
