; SPDX-License-Identifier: GPL-3.0-or-later
; Included in the uninstaller: the .pro file type goes, and the .pro
; extension too while it is still Kestralin's.
ReadRegStr $0 HKLM "Software\Classes\.pro" ""
StrCmp $0 "Kestralin.Profile" 0 +2
DeleteRegKey HKLM "Software\Classes\.pro"
DeleteRegKey HKLM "Software\Classes\Kestralin.Profile"
System::Call "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"
