// The file drop target driven through its IDropTarget with our own data objects: what it accepts,
// where, and which paths reach the owner.
#include <gtest/gtest.h>
#include <afxwin.h>
#include <afxole.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "AppShared.h"
#include "MyDropTarget.h"

namespace
{
// Every message goes to default handling, so WM_FILES_DROPPED posts stay in the queue until
// DrainDropped takes them out.
LRESULT CALLBACK PlainWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

// A CF_HDROP block with wide names.
HGLOBAL MakeDropFiles(const std::vector<std::wstring>& paths)
{
    // One character is counted for the final terminator, and each path adds its length plus its
    // own terminator. For {L"C:\\a"} that is 1 + 5 = 6 WCHARs, the name followed by two nulls.
    size_t chars = 1;
    for (const std::wstring& path : paths)
        chars += path.size() + 1;
    // GMEM_ZEROINIT leaves the last WCHAR zero. That zero is the second null which ends the list
    // after the last name is copied.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(WCHAR));
    DROPFILES* files = (DROPFILES*)::GlobalLock(block);
    // pFiles is the offset from the start of the block to the first name. The names begin right
    // after the header.
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    WCHAR* out = (WCHAR*)(files + 1);
    for (const std::wstring& path : paths)
    {
        // The copy includes the name's own terminating null. The pointer then moves past it to
        // where the next name starts.
        memcpy(out, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
        out += path.size() + 1;
    }
    ::GlobalUnlock(block);
    return block;
}

HGLOBAL MakeBlock(const void* data, size_t size)
{
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    memcpy(::GlobalLock(block), data, size);
    ::GlobalUnlock(block);
    return block;
}

class DropTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PlainWndProc;
        wc.hInstance = ::GetModuleHandleW(NULL);
        wc.lpszClassName = L"SundralDropTestOwner";
        ::RegisterClassW(&wc);
        ownerHwnd = ::CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP, 100, 100, 500, 400, NULL,
                                      NULL, wc.hInstance, NULL);
        ASSERT_TRUE(ownerHwnd);
        // The list starts 200 pixels into the popup owner. The point 50 pixels in, used by
        // BesideList, therefore falls on the owner and not on the list.
        listHwnd = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 200, 20, 250, 300,
                                     ownerHwnd, (HMENU)1, wc.hInstance, NULL);
        ASSERT_TRUE(listHwnd);
        // The report view gets one column. Item texts added by AddListItem are what dropped paths
        // are compared against.
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 100;
        column.pszText = const_cast<LPWSTR>(L"Name");
        ::SendMessageW(listHwnd, LVM_INSERTCOLUMNW, 0, (LPARAM)&column);
        // Attach wraps the existing windows. TearDown detaches them before DestroyWindow, so the
        // window is only destroyed through DestroyWindow on ownerHwnd.
        owner.Attach(ownerHwnd);
        list.Attach(listHwnd);
        target.reset(new CMyDropTarget(&list));
        // The target is registered on the owner, not the list. Whether a point counts as over the
        // list is decided by the target built on the list.
        ASSERT_TRUE(target->Register(&owner));
        target->m_pOwnerWnd = &owner;
        target->m_bAccept = TRUE;
        // This removes any posts left over from earlier tests and frees their arrays.
        DrainDropped();
    }

    void TearDown() override
    {
        target.reset();
        DrainDropped();
        owner.Detach();
        list.Detach();
        if (ownerHwnd)
            ::DestroyWindow(ownerHwnd);
    }

    void AddListItem(const wchar_t* text)
    {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        // An index past the end makes the list view add the item last.
        item.iItem = 0x7FFF;
        item.pszText = const_cast<LPWSTR>(text);
        ::SendMessageW(listHwnd, LVM_INSERTITEMW, 0, (LPARAM)&item);
    }

    // A screen point over the list, or over the owner beside the list.
    POINTL OverList() const
    {
        RECT r;
        ::GetWindowRect(listHwnd, &r);
        return POINTL{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    POINTL BesideList() const
    {
        RECT r;
        ::GetWindowRect(ownerHwnd, &r);
        return POINTL{r.left + 50, r.top + 50};
    }

    // The paths of every WM_FILES_DROPPED waiting for the owner, one vector per message.
    std::vector<std::vector<std::wstring>> DrainDropped()
    {
        std::vector<std::vector<std::wstring>> posts;
        MSG msg;
        // The filter on window and message removes only WM_FILES_DROPPED posts to the owner. Other
        // messages stay queued.
        while (::PeekMessageW(&msg, ownerHwnd, WM_FILES_DROPPED, WM_FILES_DROPPED, PM_REMOVE))
        {
            // wParam carries a heap CStringArray. It is copied, then deleted here. A null pointer
            // gives an empty vector.
            CStringArray* paths = reinterpret_cast<CStringArray*>(msg.wParam);
            std::vector<std::wstring> names;
            for (INT_PTR i = 0; paths && i < paths->GetSize(); ++i)
                names.push_back((LPCWSTR)paths->GetAt(i));
            delete paths;
            EXPECT_EQ(msg.lParam, 0);
            posts.push_back(names);
        }
        return posts;
    }

    HWND ownerHwnd = NULL;
    HWND listHwnd = NULL;
    CWnd owner;
    CWnd list;
    std::unique_ptr<CMyDropTarget> target;
};

// The data object of a drag: a file list, optionally with the private format or as text only.
struct DragData
{
    // The source is reference counted. The destructor drops that reference instead of calling
    // delete.
    COleDataSource* source = new COleDataSource;
    ~DragData() { source->InternalRelease(); }
    IDataObject* Object() { return source->GetDataObject(); }
};
}

TEST_F(DropTargetTest, FileListsAreCopiedOverTheListOnly)
{
    DragData data;
    data.source->CacheGlobalData(CF_HDROP, MakeDropFiles({L"C:\\Music\\a.mp3"}));
    IDropTarget* drop = target->GetDropTarget();
    // All three effects are offered. The target is expected to narrow them to copy or none.
    const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

    struct Step
    {
        const char* what;
        DWORD keys;
        bool overList;
        DWORD expected;
    } steps[] = {
        {"over the list", 0, true, DROPEFFECT_COPY},
        {"shift held", MK_SHIFT, true, DROPEFFECT_COPY},
        {"ctrl+shift held", MK_CONTROL | MK_SHIFT, true, DROPEFFECT_COPY},
        {"beside the list", 0, false, DROPEFFECT_NONE},
    };
    // The effect is reset before each call, because the call overwrites it with its answer.
    DWORD effect = all;
    ASSERT_EQ(drop->DragEnter(data.Object(), 0, OverList(), &effect), S_OK);
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_COPY) << "entering";
    // Modifier keys do not change the answer: copy over the list, none beside it.
    for (const Step& step : steps)
    {
        effect = all;
        drop->DragOver(step.keys, step.overList ? OverList() : BesideList(), &effect);
        EXPECT_EQ(effect, step.expected) << step.what;
    }
    drop->DragLeave();
    EXPECT_TRUE(DrainDropped().empty()) << "leaving posts nothing";

    // A drop beside the list is refused and posts nothing.
    effect = all;
    // Both enter and drop are beside the list. The drop is refused with no effect, and nothing is
    // posted.
    drop->DragEnter(data.Object(), 0, BesideList(), &effect);
    effect = all;
    drop->Drop(data.Object(), 0, BesideList(), &effect);
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_NONE);
    EXPECT_TRUE(DrainDropped().empty());
}

TEST_F(DropTargetTest, DragsFromOurOwnListAndTextAreRefused)
{
    DragData internal;
    internal.source->CacheGlobalData(CF_HDROP, MakeDropFiles({L"C:\\Music\\a.mp3"}));
    const BYTE one = 0;
    // The data object carries both CF_HDROP and the private format. The expected effect is none,
    // although a file list is present.
    internal.source->CacheGlobalData((CLIPFORMAT)g_cfInternalDrag, MakeBlock(&one, 1));
    DragData text;
    const wchar_t words[] = L"C:\\Music\\a.mp3";
    // sizeof(words) includes the terminating null. This object has no CF_HDROP at all.
    text.source->CacheGlobalData(CF_UNICODETEXT, MakeBlock(words, sizeof(words)));

    ASSERT_NE(g_cfInternalDrag, 0u);
    IDropTarget* drop = target->GetDropTarget();
    // Both objects go through enter, over and drop, and all three are expected to answer none.
    for (DragData* data : {&internal, &text})
    {
        DWORD effect = DROPEFFECT_COPY;
        drop->DragEnter(data->Object(), 0, OverList(), &effect);
        EXPECT_EQ(effect, (DWORD)DROPEFFECT_NONE) << "entering";
        effect = DROPEFFECT_COPY;
        drop->DragOver(0, OverList(), &effect);
        EXPECT_EQ(effect, (DWORD)DROPEFFECT_NONE) << "over the list";
        effect = DROPEFFECT_COPY;
        drop->Drop(data->Object(), 0, OverList(), &effect);
        EXPECT_EQ(effect, (DWORD)DROPEFFECT_NONE) << "dropping";
    }
    EXPECT_TRUE(DrainDropped().empty());
}

TEST_F(DropTargetTest, DroppedPathsArriveWholeAndListedTextsAreLeftOut)
{
    // The length is 3 + 120 + 1 + 150 + 1 + 100 + 4 = 379 characters, well past 260.
    const std::wstring longPath = L"C:\\" + std::wstring(120, L'd') + L"\\" + std::wstring(150, L'e') + L"\\" +
                                  std::wstring(100, L'f') + L".mp3";
    ASSERT_GT(longPath.size(), 260u);
    const std::wstring nonAscii = L"C:\\Musik\\Fr\x00FCh \x6771\x4EAC \x0444.mp3";
    // The dropped names L"c:\\listed\\ROW.mp3" and L"already.mp3" differ from these texts only in
    // case. They are missing from the expected post, while the other names keep their order.
    AddListItem(L"Already.MP3");
    AddListItem(L"C:\\Listed\\Row.mp3");

    DragData data;
    data.source->CacheGlobalData(
        CF_HDROP, MakeDropFiles({L"C:\\Music\\one.mp3", nonAscii, L"c:\\listed\\ROW.mp3", longPath, L"already.mp3",
                                 L"C:\\Music\\Folder"}));
    IDropTarget* drop = target->GetDropTarget();
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    drop->DragEnter(data.Object(), MK_LBUTTON, OverList(), &effect);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(drop->Drop(data.Object(), 0, OverList(), &effect), S_OK);
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_COPY);

    auto posts = DrainDropped();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], (std::vector<std::wstring>{L"C:\\Music\\one.mp3", nonAscii, longPath, L"C:\\Music\\Folder"}));
}

TEST_F(DropTargetTest, EveryPathListedPostsAnEmptyArray)
{
    AddListItem(L"a.mp3");
    DragData data;
    data.source->CacheGlobalData(CF_HDROP, MakeDropFiles({L"A.MP3"}));
    // A null data object is a failure, and nothing is posted.
    EXPECT_TRUE(target->ReadDroppedFiles(nullptr) == FALSE);
    COleDataObject object;
    // FALSE keeps COleDataObject from releasing the interface, which DragData still owns.
    object.Attach(data.Object(), FALSE);
    // Every dropped name matches a listed text, ignoring case. The call still succeeds and posts
    // one empty array.
    EXPECT_TRUE(target->ReadDroppedFiles(&object));
    auto posts = DrainDropped();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_TRUE(posts[0].empty());
}

TEST_F(DropTargetTest, NoPostWithoutAcceptOrOwnerAndNoFileListIsAFailure)
{
    DragData files;
    files.source->CacheGlobalData(CF_HDROP, MakeDropFiles({L"C:\\x.mp3"}));
    COleDataObject object;
    object.Attach(files.Object(), FALSE);

    // With m_bAccept off the read still reports success, but no post is made.
    target->m_bAccept = FALSE;
    EXPECT_TRUE(target->ReadDroppedFiles(&object));
    EXPECT_TRUE(DrainDropped().empty());

    // Without an owner the array cannot be posted; it must not be handed to nobody.
    target->m_bAccept = TRUE;
    // With no owner window there is nowhere to post. The call returns TRUE, and the queue stays
    // empty.
    target->m_pOwnerWnd = nullptr;
    EXPECT_TRUE(target->ReadDroppedFiles(&object));
    EXPECT_TRUE(DrainDropped().empty());

    DragData text;
    const wchar_t words[] = L"x";
    text.source->CacheGlobalData(CF_UNICODETEXT, MakeBlock(words, sizeof(words)));
    COleDataObject textObject;
    textObject.Attach(text.Object(), FALSE);
    target->m_pOwnerWnd = &owner;
    // The text-only object has no CF_HDROP. This is the one case in this test where
    // ReadDroppedFiles returns FALSE.
    EXPECT_FALSE(target->ReadDroppedFiles(&textObject));
    EXPECT_TRUE(DrainDropped().empty());
}
