@echo off
rem zmenu-loop.cmd: the outer loop of zmenu for cmd.exe. It runs zmenu in the
rem current directory (the menu directory), then the program of the entry
rem chosen in the entry's directory, and zmenu again; it ends when zmenu ends
rem without a launch (Exit, F3), and stops when zmenu ends with an error.
rem
rem Any number of sessions may share one menu directory, read-only to them:
rem each run has a private folder of its own under %TEMP%, made fresh and
rem removed at the end, where zmenu writes the launch script (mrun.bat) and
rem from where the loop reads it. No script anyone else wrote is run.
setlocal EnableExtensions DisableDelayedExpansion
rem The console's code page, given back at the end: the texts of the menu and
rem of mrun.bat are code page 850, the programs run with it. "chcp" says
rem "Active code page: 437" (or "Aktive Codepage: 850." and the like).
set "zmenu_code_page="
for /f "tokens=2 delims=:" %%C in ('chcp') do set "zmenu_code_page=%%C"
if defined zmenu_code_page set "zmenu_code_page=%zmenu_code_page: =%"
if defined zmenu_code_page set "zmenu_code_page=%zmenu_code_page:.=%"
chcp 850 >nul
set "zmenu_home=%CD%"
set "zmenu_exe=%~dp0zmenu.exe"
if not exist "%zmenu_exe%" set "zmenu_exe=zmenu.exe"
set "zmenu_status=0"

set "zmenu_private="
for /l %%N in (1,1,50) do if not defined zmenu_private call :make_private
if not defined zmenu_private (
  echo zmenu-loop: cannot make a private folder in the temporary folder 1>&2
  set "zmenu_status=1"
  goto finish
)
set "zmenu_script=%zmenu_private%\mrun.bat"

:menu
rem "cd" sets ERRORLEVEL when it fails and leaves it when it does not, so
rem "(call )" clears it first; "||" after cd is not to be trusted everywhere.
(call )
cd /d "%zmenu_home%" 2>nul
if errorlevel 1 goto no_home
if exist "%zmenu_script%" del /f /q "%zmenu_script%"
"%zmenu_exe%" "--launch-script=%zmenu_script%"
set "zmenu_status=%ERRORLEVEL%"
if not "%zmenu_status%"=="0" goto stopped
if not exist "%zmenu_script%" goto finish
call :launch
goto menu

:stopped
echo zmenu-loop: zmenu ended with status %zmenu_status%; not starting it again 1>&2
pause
goto finish

:no_home
echo zmenu-loop: cannot go back to the menu directory 1>&2
set "zmenu_status=1"
pause
goto finish

:finish
(call )
cd /d "%zmenu_home%" 2>nul
if errorlevel 1 cd /d "%TEMP%"
if defined zmenu_private rd /s /q "%zmenu_private%" 2>nul
if defined zmenu_code_page chcp %zmenu_code_page% >nul
exit /b %zmenu_status%

rem A folder of a new name: "mkdir" refuses one that is there already.
:make_private
set "zmenu_try=%TEMP%\zmenu-loop-%RANDOM%%RANDOM%"
if exist "%zmenu_try%" goto :eof
(call )
mkdir "%zmenu_try%" 2>nul && set "zmenu_private=%zmenu_try%"
goto :eof

rem Carries out the script zmenu left: line 3 is "cd " and the entry's path,
rem line 4 its program; line 1 is "@ECHO OFF" and line 2 the drive, which
rem "cd /d" changes as well. The lines are read with delayed expansion off,
rem so that no character of them means anything to this script, and only
rem ever used through delayed expansion or with their quotes taken out.
:launch
set "zmenu_l1=" & set "zmenu_l2=" & set "zmenu_l3=" & set "zmenu_l4="
for /f "usebackq delims=" %%L in ("%zmenu_script%") do (
  if not defined zmenu_l1 (set "zmenu_l1=%%L") else if not defined zmenu_l2 (set "zmenu_l2=%%L") else if not defined zmenu_l3 (set "zmenu_l3=%%L") else if not defined zmenu_l4 set "zmenu_l4=%%L"
)
rem Read once: the next zmenu writes a new one.
del /f /q "%zmenu_script%"
if not defined zmenu_l2 goto bad_script
rem "for" skips empty lines: the drive line (two characters at most) is not
rem there when the path is empty, and the lines move up by one.
if "%zmenu_l2:~2,1%"=="" (
  set "zmenu_cd=%zmenu_l3:"=%"
  set "zmenu_program=zmenu_l4"
) else (
  set "zmenu_cd=%zmenu_l2:"=%"
  set "zmenu_program=zmenu_l3"
)
if not defined zmenu_cd goto bad_script
if not "%zmenu_cd:~0,3%"=="cd " goto bad_script
set "zmenu_dir=%zmenu_cd:~3%"
rem Leading blanks are no part of the path, as cd reads it.
if defined zmenu_dir for /f "tokens=*" %%D in ("%zmenu_dir%") do set "zmenu_dir=%%D"
rem An empty path, or one of blanks, leaves the program in the menu
rem directory, as "cd" alone changes nothing.
set "zmenu_blank="
if defined zmenu_dir set "zmenu_blank=%zmenu_dir: =%"
rem cmd cannot make a \\server\share path its current folder (a drive
rem letter mapped to it can be).
(call )
if defined zmenu_blank (
  if "%zmenu_dir:~0,2%"=="\\" goto no_dir
  cd /d "%zmenu_dir%"
)
if errorlevel 1 goto no_dir
rem The program line goes to a cmd.exe of its own, as the line of a batch
rem file would: its own words (&, %VAR%) are that cmd's to read.
setlocal EnableDelayedExpansion
set "zmenu_ran=0"
if defined %zmenu_program% (
  cmd /d /s /c "!%zmenu_program%!"
  set "zmenu_ran=!ERRORLEVEL!"
)
endlocal & set "zmenu_ran=%zmenu_ran%"
if not "%zmenu_ran%"=="0" (
  echo zmenu-loop: the program ended with status %zmenu_ran% 1>&2
  pause
)
goto :eof

:no_dir
echo zmenu-loop: cannot change to the entry's directory; nothing was run 1>&2
pause
goto :eof

:bad_script
echo zmenu-loop: mrun.bat is not a launch script of four lines; nothing was run 1>&2
pause
goto :eof
