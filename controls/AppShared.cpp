// Definitions of the process-wide values declared in AppShared.h.
#include "AppShared.h"

volatile BOOL g_bBusy = FALSE;
BOOL g_bVistaOrLater = FALSE;
UINT g_cfInternalDrag = ::RegisterClipboardFormatW(INTERNAL_DRAG_FORMAT_NAME);
