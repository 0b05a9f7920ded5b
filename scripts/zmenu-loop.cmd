@echo off
rem zmenu-loop.cmd: the outer loop of zmenu for cmd.exe. It runs zmenu in the
rem current directory (the menu directory), then the mrun.bat zmenu leaves
rem for the entry chosen, and zmenu again; it ends when zmenu ends without a
rem launch (Exit, F3), and stops when zmenu ends with an error.
setlocal EnableExtensions DisableDelayedExpansion
rem mrun.bat and the menu's texts are in code page 850.
chcp 850 >nul
set "zmenu_home=%CD%"
set "zmenu_exe=%~dp0zmenu.exe"
if not exist "%zmenu_exe%" set "zmenu_exe=zmenu.exe"

:menu
if not exist "%zmenu_home%\" goto no_home
cd /d "%zmenu_home%"
if exist mrun.bat del /f /q mrun.bat
"%zmenu_exe%"
set "zmenu_status=%ERRORLEVEL%"
if not "%zmenu_status%"=="0" goto stopped
if not exist mrun.bat exit /b 0
rem The script is run from a copy, so that the next zmenu may write a new
rem one while cmd.exe still reads this.
set "zmenu_run=%TEMP%\zmenu-run-%RANDOM%%RANDOM%.bat"
copy /y mrun.bat "%zmenu_run%" >nul
if not exist "%zmenu_run%" goto no_copy
del /f /q mrun.bat
call "%zmenu_run%"
set "zmenu_ran=%ERRORLEVEL%"
del /f /q "%zmenu_run%" 2>nul
if not "%zmenu_ran%"=="0" (
  echo zmenu-loop: the program ended with status %zmenu_ran% 1>&2
  pause
)
goto menu

:stopped
echo zmenu-loop: zmenu ended with status %zmenu_status%; not starting it again 1>&2
pause
exit /b %zmenu_status%

:no_home
echo zmenu-loop: cannot go back to the menu directory 1>&2
exit /b 1

:no_copy
echo zmenu-loop: mrun.bat could not be copied to %TEMP%; nothing was run 1>&2
del /f /q mrun.bat 2>nul
pause
goto menu
