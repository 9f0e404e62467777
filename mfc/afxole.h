// OLE drag-and-drop classes: stand for MFC's COleDataObject, COleDataSource and COleDropTarget.
#pragma once
#include <afxwin.h>
#include <ole2.h>
#include <oleidl.h>

typedef DWORD DROPEFFECT;

// COleDataObject: stands for MFC's wrapper of a data object handed in by a drag or the clipboard.
class COleDataObject
{
public:
    COleDataObject();
    ~COleDataObject();

    void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
    LPDATAOBJECT Detach();
    void Release();
    LPDATAOBJECT GetIDataObject(BOOL bAddRef);

    // Asks whether the format is offered, without fetching the data.
    BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);
    BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = NULL);
    // The data as a global memory block that the caller owns and frees (GlobalFree); NULL when the
    // format is not offered as global memory.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);

private:
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    LPDATAOBJECT m_lpDataObject;
    BOOL m_bAutoRelease;
};

// COleDataSource: stands for MFC's data source, the data object of a drag that starts here.
// Cached global blocks belong to the source once handed over.
class COleDataSource : public CCmdTarget
{
public:
    COleDataSource();
    virtual ~COleDataSource();

    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = NULL);
    void Empty();
    // Runs a modal drag with this source's data; returns the effect the drop target chose.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          LPCRECT lpRectStartDrag = NULL, void* pDropSource = NULL);
    // The source's IDataObject (not add-ref'd).
    LPDATAOBJECT GetDataObject();
    // Drops the creator's reference; a source made with new deletes itself when none is left.
    void InternalRelease();

private:
    class XDataObject;
    friend class XDataObject;
    struct Entry
    {
        FORMATETC format;
        STGMEDIUM medium;
    };
    Entry* Find(const FORMATETC& format, bool anyMedium);

    XDataObject* m_pDataObject;
    CArray<Entry, const Entry&> m_entries;
    LONG m_nRefs;
};

// COleDropTarget: stands for MFC's drop target, which turns the IDropTarget calls that OLE makes
// on a registered window into virtual calls with client coordinates.
class COleDropTarget : public CCmdTarget
{
public:
    COleDropTarget();
    virtual ~COleDropTarget();

    BOOL Register(CWnd* pWnd);
    virtual void Revoke();

    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);

    // The IDropTarget that OLE calls (not add-ref'd).
    IDropTarget* GetDropTarget();

protected:
    HWND m_hWnd;

private:
    class XDropTarget;
    friend class XDropTarget;
    XDropTarget* m_pDropTarget;
    COleDataObject m_dataObject;
    DROPEFFECT m_lastEffect;
};
