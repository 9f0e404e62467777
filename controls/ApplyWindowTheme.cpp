// Visual-style sub-application names, with UxTheme loaded at run time so that the program also
// starts where it is absent.
#include "ApplyWindowTheme.h"

int ApplyWindowTheme(HWND hWnd, LPCWSTR classList, LPCWSTR subAppName, LPCWSTR subIdList)
{
    typedef HANDLE(WINAPI * OpenThemeDataFn)(HWND, LPCWSTR);
    typedef HRESULT(WINAPI * CloseThemeDataFn)(HANDLE);
    typedef HRESULT(WINAPI * SetWindowThemeFn)(HWND, LPCWSTR, LPCWSTR);

    // UxTheme.dll is loaded on every call and freed before returning, so a system without it just
    // gets 1 and the window is left as it was.
    HMODULE library = ::LoadLibraryW(L"UxTheme.dll");
    if (!library)
        return 1;
    int result = 1;
    OpenThemeDataFn openTheme = (OpenThemeDataFn)(void*)::GetProcAddress(library, "OpenThemeData");
    CloseThemeDataFn closeTheme = (CloseThemeDataFn)(void*)::GetProcAddress(library, "CloseThemeData");
    SetWindowThemeFn setTheme = (SetWindowThemeFn)(void*)::GetProcAddress(library, "SetWindowTheme");
    if (openTheme && closeTheme && setTheme)
    {
        // OpenThemeData is used only to test that visual styles are active for classList. Its
        // handle is closed at once, and the sub-application name is set only when the test
        // succeeds; otherwise result stays 1.
        HANDLE theme = openTheme(hWnd, classList);
        if (theme)
        {
            closeTheme(theme);
            result = (int)setTheme(hWnd, subAppName, subIdList);
        }
    }
    ::FreeLibrary(library);
    return result;
}
