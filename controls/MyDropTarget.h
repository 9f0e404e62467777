// CMyDropTarget: lets the user drop files and folders from the shell onto the file list. Accepts
// only the standard file-drop format, refuses drags that started in the program's own list, shows
// the copy effect only over the list, and posts the dropped paths to its owner.
#pragma once
#include <afxwin.h>
#include <afxole.h>
#include <shobjidl.h>
#include <shlguid.h>

// Posted to the owner window after a drop: wParam a new CStringArray* of the dropped paths that
// matched no item text of the list (the receiver deletes it), lParam 0.
#define WM_FILES_DROPPED (WM_USER + 102)

class CMyDropTarget : public COleDropTarget
{
public:
    explicit CMyDropTarget(CWnd* pListWnd);
    virtual ~CMyDropTarget();

    CWnd* m_pOwnerWnd;   // receives WM_FILES_DROPPED; cursor positions are in its client coordinates
    BOOL m_bAccept;      // when TRUE a drop is turned into WM_FILES_DROPPED

    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);

    // Reads the dropped names and posts them to the owner; FALSE when the data holds no file list.
    BOOL ReadDroppedFiles(COleDataObject* pDataObject);

private:
    // Which effect the data deserves anywhere: copy for a file list from outside, else none.
    DROPEFFECT EffectForData(COleDataObject* pDataObject) const;
    POINT ToScreen(CWnd* pWnd, CPoint point) const;

    CWnd* m_pListWnd;
    IDropTargetHelper* m_pDropHelper;
    BYTE m_bDropHelper;
};
