// The settings file Config.ini: where it lives, loading it into the settings values, saving them,
// and the encoder summary that the main window's status bar shows.
#pragma once
#include <afx.h>

// The folder of the settings file (application data + "\Sundral"); set once at start-up.
extern CString g_strSettingsDir;

// Application data + "\Sundral". Neither creates nor checks the folder.
CString GetSettingsFolder();
// The user's music folder with a trailing backslash (the desktop when there is none).
CString GetDefaultMusicFolder();
// g_strSettingsDir + "\Config.ini".
CString GetSettingsFilePath();

// Reads every key of `path` into the settings values; missing keys (or a missing file) give the
// defaults, values outside what the program can use are brought back into range. Returns 1, or 0
// after a failure that was shown in a message box.
BOOL LoadSettingsFile(const CString& path);
BOOL LoadSettings();  // LoadSettingsFile(GetSettingsFilePath())

// Writes every settings value into `path`. A missing file is created as UTF-16 text, and an
// older 8-bit file is turned into UTF-16 first, so that folder names in any script survive. A
// file that is there but cannot be read is left untouched.
// Returns 1, or 0 after a failure that was shown in a message box.
BOOL SaveSettingsFile(const CString& path);

// Creates `path` as an empty UTF-16 settings file (just the byte-order mark). FALSE on failure,
// also when a file of that name is there: an existing file is never replaced.
BOOL CreateEmptySettingsFile(const CString& path);

// Start-up: the output folders become the music folder, the settings folder is made (a failure is
// shown), then the settings file is loaded, or created empty when it is missing.
void InitSettings();

// The split (DesDir) and join (DesDir2) output folders as a run uses them. A hand-edited file
// may leave them empty, which would put the output into whatever the current folder is: an empty
// or blank folder is the music folder. The result always ends with a backslash.
CString SplitOutputFolder();
CString JoinOutputFolder();

// "  MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;" for the current values.
CString FormatEncoderSummary();
