// Shared pieces of the folder-tree tests: a fixture folder on drive C:, a tree
// subclass that can stand in for drives, attributes, the network and the shell, a host window
// that reflects the tree's notifications, and a helper that answers the shell's boxes.
#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "FileTreeCtrl.h"

namespace filetree_test {

// How a pump serves a message: straight to its window, or as the program's own loop does, with
// the walk of PreTranslateMessage from the focus window up first.
enum class Serve { Plain, AsTheProgram };

// Pumps the thread's messages for a while (or until the condition holds).
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, Serve serve = Serve::Plain)
{
    const DWORD start = ::GetTickCount();
    for (;;)
    {
        // One message at a time: a queue that never runs dry (a timer due again after each of
        // its messages) must not keep the wait from its end.
        MSG msg;
        const bool got = ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
        if (got && !(serve == Serve::AsTheProgram && ::AfxPreTranslateMessage(&msg)))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done && done())
            return true;
        if (::GetTickCount() - start >= timeoutMs)
            return done ? done() : true;
        if (!got)
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A folder of its own under the temporary folder, removed with everything in it.
class FixtureFolder
{
public:
    FixtureFolder()
    {
        // Directly under C:\, so that no hidden folder lies on the way to it.
        static int counter = 0;
        m_path.Format(L"C:\\FileTree%lu_%d", ::GetCurrentProcessId(), ++counter);
        ::CreateDirectoryW(m_path, nullptr);
    }
    ~FixtureFolder() { RemoveTree(m_path); }

    const CString& Path() const { return m_path; }
    CString operator()(const wchar_t* relative) const { return m_path + L"\\" + relative; }

    CString Folder(const wchar_t* relative, DWORD attributes = 0) const
    {
        CString p = (*this)(relative);
        ::CreateDirectoryW(p, nullptr);
        if (attributes)
            ::SetFileAttributesW(p, attributes);
        return p;
    }
    CString File(const wchar_t* relative, DWORD attributes = 0) const
    {
        CString p = (*this)(relative);
        HANDLE h = ::CreateFileW(p, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
        {
            DWORD written = 0;
            ::WriteFile(h, "x", 1, &written, nullptr);
            ::CloseHandle(h);
        }
        if (attributes)
            ::SetFileAttributesW(p, attributes);
        return p;
    }

    static void RemoveTree(const CString& path)
    {
        WIN32_FIND_DATAW data;
        HANDLE h = ::FindFirstFileW(path + L"\\*", &data);
        if (h != INVALID_HANDLE_VALUE)
        {
            do
            {
                CString name = data.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                CString child = path + L"\\" + name;
                // A link goes by itself: what it leads to may be the fixture's own parent.
                if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                {
                    if (!::RemoveDirectoryW(child))
                        ::DeleteFileW(child);
                    continue;
                }
                ::SetFileAttributesW(child, FILE_ATTRIBUTE_NORMAL);
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(child);
                else
                    ::DeleteFileW(child);
            } while (::FindNextFileW(h, &data));
            ::FindClose(h);
        }
        ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        ::RemoveDirectoryW(path);
    }

private:
    CString m_path;
};

inline bool Exists(const CString& path)
{
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// One synthetic network answer: the entries of one batch.
struct NetEntry
{
    DWORD displayType;
    const wchar_t* remoteName;
    const wchar_t* comment;
};

class TestTree : public CFileTreeCtrl
{
public:
    // Drive letters whose type is given here; others ask the system.
    std::map<wchar_t, UINT> driveTypes;
    // Drive letters whose volume serial is given here (0xFFFFFFFF: no medium).
    std::map<wchar_t, DWORD> volumeSerials;
    // Extra attribute bits for given paths (upper case).
    std::map<std::wstring, DWORD> extraAttributes;
    DWORD lookInsideDelayMs = 0;  // a slow disk: looking into a folder takes this long
    DWORD logicalDrivesMask = 0;  // 0: the system's drives

    // Network: batches handed out one per call, per enumeration opened on a resource name.
    std::map<std::wstring, std::vector<std::vector<NetEntry>>> networkBatches;
    DWORD smallestBuffer = 0;  // a buffer smaller than this gets ERROR_MORE_DATA
    int moreDataAnswers = 0;
    std::vector<DWORD> openScopes;

    std::vector<CString> shellVerbs;  // "open" for the default verb
    int refreshCount = 0;
    std::vector<CString> selectedPaths;  // the path of every selection change the tree heard of

    UINT QueryDriveType(const CString& root) override
    {
        auto it = driveTypes.find(static_cast<wchar_t>(towupper(root.IsEmpty() ? 0 : root[0])));
        return it != driveTypes.end() ? it->second : CFileTreeCtrl::QueryDriveType(root);
    }
    DWORD QueryAttributes(const CString& path) override
    {
        DWORD attributes = CFileTreeCtrl::QueryAttributes(path);
        CString upper = path;
        upper.MakeUpper();
        auto it = extraAttributes.find(upper.GetString());
        if (it != extraAttributes.end() && attributes != INVALID_FILE_ATTRIBUTES)
            attributes |= it->second;
        return attributes;
    }
    BOOL HasChildren(const CString& path) override
    {
        if (lookInsideDelayMs)
            ::Sleep(lookInsideDelayMs);
        return CFileTreeCtrl::HasChildren(path);
    }
    DWORD QueryLogicalDrives() override
    {
        return logicalDrivesMask ? logicalDrivesMask : CFileTreeCtrl::QueryLogicalDrives();
    }
    BOOL GetVolumeSerial(const CString& drive, DWORD* serial) override
    {
        auto it = volumeSerials.find(static_cast<wchar_t>(towupper(drive.IsEmpty() ? 0 : drive[0])));
        if (it == volumeSerials.end())
            return CFileTreeCtrl::GetVolumeSerial(drive, serial);
        if (it->second == 0xFFFFFFFF)
            return FALSE;
        *serial = it->second;
        return TRUE;
    }

    struct Enumeration
    {
        std::vector<std::vector<NetEntry>> batches;
        size_t next = 0;
    };
    DWORD NetOpenEnum(DWORD scope, DWORD, DWORD, LPNETRESOURCEW resource, LPHANDLE handle) override
    {
        openScopes.push_back(scope);
        std::wstring key = resource && resource->lpRemoteName ? resource->lpRemoteName : L"";
        auto it = networkBatches.find(key);
        if (it == networkBatches.end())
            return ERROR_NO_NETWORK;
        *handle = reinterpret_cast<HANDLE>(new Enumeration{it->second, 0});
        return NO_ERROR;
    }
    DWORD NetEnumResource(HANDLE handle, LPDWORD count, LPVOID buffer, LPDWORD size) override
    {
        auto* e = reinterpret_cast<Enumeration*>(handle);
        if (e->next >= e->batches.size())
            return ERROR_NO_MORE_ITEMS;
        if (*size < smallestBuffer)
        {
            moreDataAnswers++;
            *size = smallestBuffer / 2 + 1;  // grows past it after doubling
            return ERROR_MORE_DATA;
        }
        const auto& batch = e->batches[e->next++];
        auto* out = static_cast<NETRESOURCEW*>(buffer);
        for (size_t i = 0; i < batch.size(); i++)
        {
            out[i] = NETRESOURCEW{};
            out[i].dwScope = RESOURCE_GLOBALNET;
            out[i].dwDisplayType = batch[i].displayType;
            out[i].lpRemoteName = const_cast<LPWSTR>(batch[i].remoteName);
            out[i].lpComment = const_cast<LPWSTR>(batch[i].comment);
        }
        *count = static_cast<DWORD>(batch.size());
        return NO_ERROR;
    }
    DWORD NetCloseEnum(HANDLE handle) override
    {
        delete reinterpret_cast<Enumeration*>(handle);
        return NO_ERROR;
    }
    BOOL ShellOpen(HWND, const CString&, PCIDLIST_ABSOLUTE) override
    {
        shellVerbs.push_back(L"open");
        return TRUE;
    }
    BOOL ShellProperties(HWND, const CString&, PCIDLIST_ABSOLUTE) override
    {
        shellVerbs.push_back(L"properties");
        return TRUE;
    }
    void Refresh() override
    {
        refreshCount++;
        CFileTreeCtrl::Refresh();
    }
    void OnSelectionChanged(NM_TREEVIEWW* pNMTreeView, const CString& sPath) override
    {
        selectedPaths.push_back(sPath);
        CFileTreeCtrl::OnSelectionChanged(pNMTreeView, sPath);
    }

    // Access to the custom-draw handler.
    LRESULT CustomDraw(HTREEITEM item, DWORD stage, UINT itemState, COLORREF* text)
    {
        NMTVCUSTOMDRAW cd = {};
        cd.nmcd.hdr.hwndFrom = m_hWnd;
        cd.nmcd.hdr.code = NM_CUSTOMDRAW;
        cd.nmcd.dwDrawStage = stage;
        cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
        cd.nmcd.uItemState = itemState;
        cd.clrText = *text;
        LRESULT result = 0;
        OnCustomDraw(&cd.nmcd.hdr, &result);
        *text = cd.clrText;
        return result;
    }

    // The text the user sees for an item.
    CString Text(HTREEITEM item) const { return GetItemText(item); }
    std::vector<CString> ChildNames(HTREEITEM parent) const
    {
        std::vector<CString> names;
        for (HTREEITEM h = GetChildItem(parent); h; h = GetNextSiblingItem(h))
            names.push_back(GetItemInfo(h)->ItemName);
        return names;
    }
};

// Answers every message box the shell shows in this process (Yes, else OK), on a helper thread.
class BoxAnswerer
{
public:
    BoxAnswerer()
        : m_thread([this] {
              while (!m_stop)
              {
                  ::EnumWindows(&BoxAnswerer::Visit, reinterpret_cast<LPARAM>(this));
                  ::Sleep(50);
              }
          })
    {
    }
    ~BoxAnswerer()
    {
        m_stop = true;
        m_thread.join();
    }
    int Answered() const { return m_answered; }
    // The texts of the boxes answered so far, in order.
    std::vector<CString> Texts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }

private:
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM param)
    {
        auto* self = reinterpret_cast<BoxAnswerer*>(param);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(hwnd, &pid);
        wchar_t cls[64] = {};
        ::GetClassNameW(hwnd, cls, 64);
        if (pid == ::GetCurrentProcessId() && wcscmp(cls, L"#32770") == 0 && ::IsWindowVisible(hwnd))
        {
            wchar_t text[1024] = {};
            ::GetDlgItemTextW(hwnd, 0xFFFF, text, 1024);  // a message box's text
            {
                std::lock_guard<std::mutex> lock(self->m_mutex);
                self->m_texts.push_back(text);
            }
            int id = ::GetDlgItem(hwnd, IDYES) ? IDYES : IDOK;
            ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, id)));
            self->m_answered++;
        }
        return TRUE;
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::mutex m_mutex;
    std::vector<CString> m_texts;
    std::thread m_thread;
};

// The colour the tree paints its background with.
inline COLORREF TreeBackground(CTreeCtrl& tree)
{
    COLORREF background = (COLORREF)tree.SendMessage(TVM_GETBKCOLOR);
    return background == CLR_NONE ? ::GetSysColor(COLOR_WINDOW) : background;
}

// The 16 x 16 picture of one image of the tree's image list on the tree's background.
inline std::vector<COLORREF> IconPicture(HIMAGELIST images, int index, COLORREF background)
{
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    HBRUSH brush = ::CreateSolidBrush(background);
    RECT all = {0, 0, 16, 16};
    ::FillRect(mem, &all, brush);
    ::ImageList_Draw(images, index, mem, 0, 0, ILD_NORMAL);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.push_back(::GetPixel(mem, x, y));
    ::DeleteObject(brush);
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

// TRUE when the picture is drawn somewhere in the part of the item's row left of its text. Only
// the picture's own pixels count, and nine in ten of them must be there: where it is transparent
// or half so, the tree's lines show through.
// pixelAt answers for a point in the tree's client coordinates.
inline bool RowShowsPicture(CTreeCtrl& tree, HTREEITEM item, const std::vector<COLORREF>& picture,
                            COLORREF background, const std::function<COLORREF(int, int)>& pixelAt)
{
    const int own = 256 - (int)std::count(picture.begin(), picture.end(), background);
    if (own < 20)
        return false;  // next to nothing to look for
    CRect label;
    if (!tree.GetItemRect(item, &label, TRUE))
        return false;
    bool found = false;
    for (int left = std::max(0, (int)label.left - 24); left <= label.left - 16 && !found; ++left)
        for (int top = label.top - 1; top + 16 <= label.bottom + 2 && !found; ++top)
        {
            int same = 0;
            for (int i = 0; i < 256; ++i)
                if (picture[i] != background && pixelAt(left + i % 16, top + i / 16) == picture[i])
                    ++same;
            found = same * 10 >= own * 9;
        }
    return found;
}

}  // namespace filetree_test
