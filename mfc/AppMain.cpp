// The program entry of a GUI build: hands over to the application object (as MFC's runtime
// does). Kept in its own file so that test programs with their own main() never pull it in.
#include "afxwin.h"

#include <shlwapi.h>

extern "C" int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}

extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, ::PathGetArgsW(::GetCommandLineW()), nCmdShow);
}
