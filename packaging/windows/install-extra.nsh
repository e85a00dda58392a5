; SPDX-License-Identifier: GPL-3.0-or-later
; Included in the installer's install section: .pro files open in Kestralin
; and show its icon.
WriteRegStr HKLM "Software\Classes\.pro" "" "Kestralin.Profile"
WriteRegStr HKLM "Software\Classes\Kestralin.Profile" "" "Kestralin profile"
WriteRegStr HKLM "Software\Classes\Kestralin.Profile\DefaultIcon" "" "$INSTDIR\kestralin.exe,0"
WriteRegStr HKLM "Software\Classes\Kestralin.Profile\shell\open\command" "" '"$INSTDIR\kestralin.exe" "%1"'
System::Call "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"
