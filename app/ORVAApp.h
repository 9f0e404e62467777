// CORVAApp: the application object. It lets one instance run per executable name, prepares OLE
// and the common controls, points the profile at the registry and runs the main window, whose
// close ends the process.
#pragma once
#include <afxwin.h>

class CORVAApp : public CWinAppEx {
public:
    CORVAApp();
    BOOL InitInstance() override;
};

extern CORVAApp theApp;
