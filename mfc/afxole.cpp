// OLE drag-and-drop classes over IDataObject, IDropSource and IDropTarget.
#include "afxole.h"
#include <shlobj.h>
#include <cstring>

namespace
{
// A copy of a global memory block, or NULL.
HGLOBAL CopyGlobal(HGLOBAL source)
{
    if (!source)
        return NULL;
    SIZE_T size = ::GlobalSize(source);
    // At least one byte is allocated, so the lock below has memory to return even when the source
    // is empty.
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!copy)
        return NULL;
    void* from = ::GlobalLock(source);
    void* to = ::GlobalLock(copy);
    // Both blocks must lock. Otherwise, whichever lock did succeed is undone and the new block is
    // freed.
    if (!from || !to)
    {
        if (from)
            ::GlobalUnlock(source);
        if (to)
            ::GlobalUnlock(copy);
        ::GlobalFree(copy);
        return NULL;
    }
    // GlobalSize may report more than was first asked for, and the whole reported size is copied.
    memcpy(to, from, size);
    ::GlobalUnlock(copy);
    ::GlobalUnlock(source);
    return copy;
}

// A caller's FORMATETC is used whole and cfFormat is ignored. Without one, the format asks for the
// content aspect, all pages (lindex -1) and an HGLOBAL medium.
FORMATETC GlobalFormat(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    if (lpFormatEtc)
        return *lpFormatEtc;
    FORMATETC format = {cfFormat, NULL, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return format;
}
}

// ---------------------------------------------------------------------------------------------
// COleDataObject

COleDataObject::COleDataObject() : m_lpDataObject(NULL), m_bAutoRelease(TRUE)
{
}

COleDataObject::~COleDataObject()
{
    Release();
}

// Drops any previous object first. bAutoRelease decides whether Release, and so the destructor,
// calls IDataObject::Release.
void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease)
{
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

LPDATAOBJECT COleDataObject::Detach()
{
    // Hands the pointer out without releasing it, so a reference held under auto-release passes to
    // the caller.
    LPDATAOBJECT object = m_lpDataObject;
    m_lpDataObject = NULL;
    return object;
}

void COleDataObject::Release()
{
    if (m_lpDataObject && m_bAutoRelease)
        m_lpDataObject->Release();
    m_lpDataObject = NULL;
}

LPDATAOBJECT COleDataObject::GetIDataObject(BOOL bAddRef)
{
    // With bAddRef, the caller owns a reference of its own and must release it.
    if (m_lpDataObject && bAddRef)
        m_lpDataObject->AddRef();
    return m_lpDataObject;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    if (!m_lpDataObject)
        return FALSE;
    FORMATETC format = GlobalFormat(cfFormat, lpFormatEtc);
    return m_lpDataObject->QueryGetData(&format) == S_OK;
}

// On success, the caller owns lpStgMedium and must free it with ReleaseStgMedium.
BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc)
{
    if (!m_lpDataObject)
        return FALSE;
    FORMATETC format = GlobalFormat(cfFormat, lpFormatEtc);
    return SUCCEEDED(m_lpDataObject->GetData(&format, lpStgMedium));
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    FORMATETC format = GlobalFormat(cfFormat, lpFormatEtc);
    // The medium is forced to HGLOBAL even when the caller's FORMATETC asked for others.
    format.tymed = TYMED_HGLOBAL;
    STGMEDIUM medium = {};
    if (!GetData(cfFormat, &medium, &format))
        return NULL;
    // A medium of any other kind is given back at once and NULL is returned.
    if (medium.tymed != TYMED_HGLOBAL)
    {
        ::ReleaseStgMedium(&medium);
        return NULL;
    }
    if (medium.pUnkForRelease == NULL)
        return medium.hGlobal;  // ours already
    // A medium with pUnkForRelease still belongs to that object, so its bytes are copied and the
    // medium is released. Either way, the caller owns the block it gets.
    HGLOBAL copy = CopyGlobal(medium.hGlobal);
    ::ReleaseStgMedium(&medium);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// COleDataSource

class COleDataSource::XDataObject : public IDataObject, public IDropSource
{
public:
    // One object serves both IDataObject and IDropSource. Its reference count lives in the owner's
    // m_nRefs, so the two interfaces and the owner share one lifetime.
    explicit XDataObject(COleDataSource* owner) : m_owner(owner) {}
    virtual ~XDataObject() {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown is answered with the IDataObject pointer, so identity checks through
        // QueryInterface always compare the same address.
        if (riid == IID_IUnknown || riid == IID_IDataObject)
            *ppv = static_cast<IDataObject*>(this);
        else if (riid == IID_IDropSource)
            *ppv = static_cast<IDropSource*>(this);
        else
        {
            *ppv = NULL;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ::InterlockedIncrement(&m_owner->m_nRefs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // At zero the owner is deleted, and its destructor deletes this object too. Only the local
        // count is used after that.
        LONG refs = ::InterlockedDecrement(&m_owner->m_nRefs);
        if (refs == 0)
            delete m_owner;
        return refs;
    }

    // IDataObject
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        // Matching checks the clipboard format, a shared medium bit and, when one is asked for, a
        // shared aspect.
        Entry* entry = m_owner->Find(*format, false);
        if (!entry)
            return DV_E_FORMATETC;
        // Each request gets its own copy with no pUnkForRelease, so the receiver frees it and the
        // cached block stays intact for later requests.
        HGLOBAL copy = CopyGlobal(entry->medium.hGlobal);
        if (!copy)
            return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        medium->pUnkForRelease = NULL;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override
    {
        if (!format)
            return E_INVALIDARG;
        return m_owner->Find(*format, false) ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // Reports that the format needs no change; only a null target device is written.
        if (out)
            out->ptd = NULL;
        return DATA_S_SAMEFORMATETC;
    }
    STDMETHODIMP SetData(FORMATETC* format, STGMEDIUM* medium, BOOL fRelease) override
    {
        // The shell's drag-image helper stores its own formats here.
        if (!format || !medium || medium->tymed != TYMED_HGLOBAL)
            return E_NOTIMPL;
        // With fRelease, ownership of the block passes here; without it, the block is copied so
        // the caller keeps its own.
        HGLOBAL block = fRelease ? medium->hGlobal : CopyGlobal(medium->hGlobal);
        if (!block)
            return E_OUTOFMEMORY;
        // A block tied to pUnkForRelease belongs to that object even under fRelease, so it is
        // copied and the medium is released through that object.
        if (fRelease && medium->pUnkForRelease)
        {
            block = CopyGlobal(medium->hGlobal);
            ::ReleaseStgMedium(medium);
            if (!block)
                return E_OUTOFMEMORY;
        }
        // Replaces any cached entry with the same clipboard format.
        m_owner->CacheGlobalData(format->cfFormat, block, format);
        return S_OK;
    }
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override
    {
        if (!enumerator)
            return E_INVALIDARG;
        *enumerator = NULL;
        // Only the get direction is enumerated; formats that could be set are not listed.
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        INT_PTR count = m_owner->m_entries.GetSize();
        // Sized for at least one element, so an empty cache still yields a valid array.
        FORMATETC* formats = new FORMATETC[count ? count : 1];
        for (INT_PTR i = 0; i < count; ++i)
            formats[i] = m_owner->m_entries[i].format;
        // The shell enumerator keeps its own copy of the formats, so the array is freed right
        // after.
        HRESULT hr = ::SHCreateStdEnumFmtEtc((UINT)count, formats, enumerator);
        delete[] formats;
        return hr;
    }
    // Change notifications are not offered.
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    // IDropSource
    STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keyState) override
    {
        // Escape cancels the drag. Releasing all three mouse buttons drops it, and anything else
        // keeps it going.
        if (escapePressed)
            return DRAGDROP_S_CANCEL;
        if (!(keyState & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
            return DRAGDROP_S_DROP;
        return S_OK;
    }
    // The system chooses the cursor for each effect.
    STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    COleDataSource* m_owner;
};

// The count starts at 1 for the creator's reference, which InternalRelease drops.
COleDataSource::COleDataSource() : m_pDataObject(new XDataObject(this)), m_nRefs(1)
{
}

COleDataSource::~COleDataSource()
{
    // Empty frees every cached block before the object that served them is deleted.
    Empty();
    delete m_pDataObject;
}

void COleDataSource::Empty()
{
    // Each cached medium has no pUnkForRelease, so ReleaseStgMedium frees its global block.
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
        ::ReleaseStgMedium(&m_entries[i].medium);
    m_entries.RemoveAll();
}

COleDataSource::Entry* COleDataSource::Find(const FORMATETC& format, bool anyMedium)
{
    // With anyMedium, only the clipboard format must match; that is how CacheGlobalData finds the
    // entry to replace. Otherwise the medium must also overlap. Example: a cached HGLOBAL entry
    // does not answer a TYMED_ISTREAM request.
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
    {
        Entry& entry = m_entries[i];
        if (entry.format.cfFormat != format.cfFormat)
            continue;
        if (!anyMedium && !(entry.format.tymed & format.tymed))
            continue;
        if (!anyMedium && format.dwAspect && !(entry.format.dwAspect & format.dwAspect))
            continue;
        return &entry;
    }
    return NULL;
}

// Ownership of hGlobal passes to the cache, which frees it on replacement or in Empty.
void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc)
{
    Entry entry = {};
    entry.format = GlobalFormat(cfFormat, lpFormatEtc);
    entry.format.cfFormat = cfFormat;
    entry.format.tymed = TYMED_HGLOBAL;
    // The stored format always describes an HGLOBAL medium with no target device, whatever
    // lpFormatEtc held.
    entry.format.ptd = NULL;
    entry.medium.tymed = TYMED_HGLOBAL;
    entry.medium.hGlobal = hGlobal;
    // A second block for the same format frees the first and takes its slot, so each format is
    // cached at most once.
    if (Entry* old = Find(entry.format, true))
    {
        ::ReleaseStgMedium(&old->medium);
        *old = entry;
        return;
    }
    m_entries.Add(entry);
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT, void*)
{
    DWORD effect = DROPEFFECT_NONE;
    // Blocks until the drag ends, with this object acting as both data and source. The rectangle
    // and last argument are not used.
    HRESULT hr = ::DoDragDrop(static_cast<IDataObject*>(m_pDataObject), static_cast<IDropSource*>(m_pDataObject),
                              dwEffects, &effect);
    // Any outcome other than a drop, including a cancel, reports no effect.
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

LPDATAOBJECT COleDataSource::GetDataObject()
{
    // No reference is added for the caller.
    return m_pDataObject;
}

void COleDataSource::InternalRelease()
{
    // Drops the creator's reference; when nothing else holds one, this deletes the data source.
    m_pDataObject->Release();
}

// ---------------------------------------------------------------------------------------------
// COleDropTarget

class COleDropTarget::XDropTarget : public IDropTarget
{
public:
    // Each call from OLE is forwarded to the owner's virtual handlers, with points converted to
    // the registered window's client coordinates.
    explicit XDropTarget(COleDropTarget* owner) : m_owner(owner) {}
    virtual ~XDropTarget() {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDropTarget)
        {
            *ppv = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    // The target's life is its owner's, not OLE's.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    // Release never deletes this object; the owner's destructor does.
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        // OLE only lends the pointer for this call, so a reference is taken before the
        // auto-releasing Attach keeps it for DragOver and Drop.
        if (data)
            data->AddRef();
        m_owner->m_dataObject.Attach(data, TRUE);
        CPoint point = ToClient(pt);
        // Window() is NULL once the target has been revoked.
        DROPEFFECT wanted = m_owner->OnDragEnter(Window(), &m_owner->m_dataObject, keyState, point);
        *effect = m_owner->m_lastEffect = Filter(wanted, *effect);
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD keyState, POINTL pt, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        CPoint point = ToClient(pt);
        // Works on the data object kept from DragEnter, since OLE passes none here.
        DROPEFFECT wanted = m_owner->OnDragOver(Window(), &m_owner->m_dataObject, keyState, point);
        *effect = m_owner->m_lastEffect = Filter(wanted, *effect);
        return S_OK;
    }
    STDMETHODIMP DragLeave() override
    {
        m_owner->OnDragLeave(Window());
        // The kept object is let go on every leave, so a later DragEnter starts fresh.
        m_owner->m_dataObject.Release();
        return S_OK;
    }
    STDMETHODIMP Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        // The effect at the drop point decides; a drop where nothing is accepted is a leave.
        if (data && data != m_owner->m_dataObject.GetIDataObject(FALSE))
        {
            // A different object at drop time replaces the kept one, with its own reference for
            // the same reason as in DragEnter.
            data->AddRef();
            m_owner->m_dataObject.Attach(data, TRUE);
        }
        CPoint point = ToClient(pt);
        // The handler is asked again at the drop point, and only the effect it gives there decides
        // the drop.
        DROPEFFECT wanted = m_owner->OnDragOver(Window(), &m_owner->m_dataObject, keyState, point);
        DROPEFFECT chosen = Filter(wanted, *effect);
        if (chosen == DROPEFFECT_NONE)
        {
            m_owner->OnDragLeave(Window());
        }
        else if (!m_owner->OnDrop(Window(), &m_owner->m_dataObject, chosen, point))
        {
            // A handler that fails the drop makes the source see no effect.
            chosen = DROPEFFECT_NONE;
        }
        *effect = chosen;
        // The data is released after every drop, whether it succeeded or not.
        m_owner->m_dataObject.Release();
        return S_OK;
    }

private:
    CWnd* Window() const { return m_owner->m_hWnd ? CWnd::FromHandle(m_owner->m_hWnd) : NULL; }
    CPoint ToClient(POINTL pt) const
    {
        // OLE gives the point in screen coordinates; it stays in screen coordinates when no window
        // is registered.
        POINT point = {pt.x, pt.y};
        if (m_owner->m_hWnd)
            ::ScreenToClient(m_owner->m_hWnd, &point);
        return CPoint(point.x, point.y);
    }
    // Keeps only one effect that the source allows: the wanted one, or else copy, move, link.
    static DROPEFFECT Filter(DROPEFFECT wanted, DWORD allowed)
    {
        // The scroll bit rides along unchanged. Example: wanted COPY|MOVE|SCROLL with only MOVE
        // allowed gives MOVE|SCROLL; with nothing allowed, it gives just SCROLL.
        DROPEFFECT scroll = wanted & DROPEFFECT_SCROLL;
        wanted &= ~DROPEFFECT_SCROLL;
        if (wanted == DROPEFFECT_NONE)
            return scroll;
        const DROPEFFECT order[] = {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK};
        for (DROPEFFECT e : order)
            if ((wanted & e) && (allowed & e))
                return e | scroll;
        return scroll;
    }

    COleDropTarget* m_owner;
};

COleDropTarget::COleDropTarget() : m_hWnd(NULL), m_pDropTarget(new XDropTarget(this)), m_lastEffect(DROPEFFECT_NONE)
{
}

COleDropTarget::~COleDropTarget()
{
    // Revoking first makes OLE drop its pointer before the object behind it is deleted.
    Revoke();
    delete m_pDropTarget;
}

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    // Fails for a missing window or one without a handle, and when this target is already
    // registered, so one target serves one window at a time.
    if (!pWnd || !pWnd->m_hWnd || m_hWnd)
        return FALSE;
    // m_hWnd is set only after the system accepts the registration, so a failure leaves the target
    // unregistered.
    if (FAILED(::RegisterDragDrop(pWnd->m_hWnd, m_pDropTarget)))
        return FALSE;
    m_hWnd = pWnd->m_hWnd;
    return TRUE;
}

void COleDropTarget::Revoke()
{
    // Also releases any data held from an unfinished drag.
    if (m_hWnd)
    {
        ::RevokeDragDrop(m_hWnd);
        m_hWnd = NULL;
    }
    m_dataObject.Release();
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint)
{
    // The default handlers refuse every drag and drop; a derived target overrides them to accept
    // some.
    return DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint)
{
    return FALSE;
}

void COleDropTarget::OnDragLeave(CWnd*)
{
}

IDropTarget* COleDropTarget::GetDropTarget()
{
    // The pointer handed to RegisterDragDrop; its reference counting has no effect on its life.
    return m_pDropTarget;
}
