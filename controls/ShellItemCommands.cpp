#include "ShellItemCommands.h"
#include <shellapi.h>

namespace {

// The item list of `path`, or a copy of `pidl` when the path is empty; free with CoTaskMemFree.
PIDLIST_ABSOLUTE ItemList(LPCWSTR path, PCIDLIST_ABSOLUTE pidl)
{
    if (path && *path)
    {
        PIDLIST_ABSOLUTE parsed = nullptr;
        if (SUCCEEDED(::SHParseDisplayName(path, nullptr, &parsed, 0, nullptr)))
            return parsed;
        return nullptr;
    }
    return pidl ? ::ILClone(pidl) : nullptr;
}

}  // namespace

BOOL ShellOpenItem(HWND owner, LPCWSTR path, PCIDLIST_ABSOLUTE pidl)
{
    // By path, with the default verb and no SEE_MASK_INVOKEIDLIST: Wine answers that mask without
    // an item list with "Invalid parameter." and opens nothing; the plain path opens on both.
    SHELLEXECUTEINFOW sei = {};
    sei.cbSize = sizeof(sei);
    sei.hwnd = owner;
    sei.nShow = SW_SHOWNORMAL;
    if (path && *path)
        sei.lpFile = path;
    else if (pidl)
    {
        // Items without a path (My Computer, the network) go by their item list.
        sei.fMask = SEE_MASK_IDLIST;
        sei.lpIDList = const_cast<void*>(static_cast<const void*>(pidl));
    }
    else
        return FALSE;
    return ::ShellExecuteExW(&sei);
}

BOOL ShellShowProperties(HWND owner, LPCWSTR path, PCIDLIST_ABSOLUTE pidl)
{
    // The "properties" command of the item's own context menu, as Explorer's menu gives it.
    // ShellExecuteExW with SEE_MASK_INVOKEIDLIST and the verb "properties" fails under Wine
    // ("Invalid parameter." by path; a folder window instead of the sheet by item list), and
    // SHObjectProperties is an empty stub there that answers TRUE; the context menu shows the
    // sheet on both.
    PIDLIST_ABSOLUTE list = ItemList(path, pidl);
    if (!list)
        return FALSE;
    BOOL shown = FALSE;
    IShellFolder* parent = nullptr;
    PCUITEMID_CHILD child = nullptr;
    if (SUCCEEDED(::SHBindToParent(list, IID_IShellFolder, reinterpret_cast<void**>(&parent), &child)))
    {
        IContextMenu* menu = nullptr;
        if (SUCCEEDED(parent->GetUIObjectOf(owner, 1, &child, IID_IContextMenu, nullptr,
                                            reinterpret_cast<void**>(&menu))))
        {
            CMINVOKECOMMANDINFO invoke = {};
            invoke.cbSize = sizeof(invoke);
            invoke.hwnd = owner;
            invoke.lpVerb = "properties";
            invoke.nShow = SW_SHOWNORMAL;
            shown = SUCCEEDED(menu->InvokeCommand(&invoke));
            menu->Release();
        }
        parent->Release();
    }
    ::CoTaskMemFree(list);
    return shown;
}
