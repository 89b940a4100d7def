# cmake -D SETUP=setup.exe -D VERSION=1.3 -D FILES="a|b" -D WINDOW=name.exe
#       -D COMPANION=name.exe -D PRODUCT_NAME=... -D PUBLISHER=... -D HOMEPAGE=...
#       -D ICON=file.ico -D SIDE_BITMAP=file.bmp -D SCRIPT=setup.nsi -D MAKENSIS=makensis -P PackSetup.cmake
#
# Makes the setup SETUP of FILES and the mark that says the folder was
# installed (DataPlaces.h): a copy of SCRIPT beside the files, with the
# settings and the files' lists it includes, given to makensis. Each file
# goes into the setup under its own name; the uninstaller removes exactly
# those names.
get_filename_component(setup "${SETUP}" ABSOLUTE)
set(staging "${setup}.staging")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}/files")

string(REPLACE "|" ";" files "${FILES}")
file(WRITE "${staging}/files/chengye-textbooks.installed"
     "本文件夹中的程序由安装程序安装：程序的书目缓存和下载的教科书保存在每位用户自己的文件夹中，而不在这里。\r\n")
list(APPEND files "${staging}/files/chengye-textbooks.installed")

set(install "!macro InstallFiles\n")
set(remove "!macro RemoveFiles\n")
set(programs "!macro ForEachProgram function\n")
foreach(file IN LISTS files)
  if(file STREQUAL "")
    continue()
  endif()
  get_filename_component(name "${file}" NAME)
  if(NOT EXISTS "${staging}/files/${name}")
    file(COPY "${file}" DESTINATION "${staging}/files")
  endif()
  string(APPEND install "  File \"files\\${name}\"\n")
  string(APPEND remove "  Delete \"$INSTDIR\\${name}\"\n")
  if(name MATCHES "\\.exe$")
    string(APPEND programs "  StrCpy $2 \"${name}\"\n  Call \${function}\n")
  endif()
endforeach()
file(WRITE "${staging}/setup-files.nsh" "${install}!macroend\n${remove}!macroend\n${programs}!macroend\n")

# Four numbers, as Windows' version resources take them.
string(REGEX MATCHALL "[0-9]+" numbers "${VERSION}")
list(APPEND numbers 0 0 0 0)
list(SUBLIST numbers 0 4 numbers)
list(JOIN numbers "." version_four)
file(WRITE "${staging}/setup-defines.nsh"
  "!define PRODUCT_NAME \"${PRODUCT_NAME}\"\n"
  "!define PUBLISHER \"${PUBLISHER}\"\n"
  "!define HOMEPAGE \"${HOMEPAGE}\"\n"
  "!define VERSION \"${VERSION}\"\n"
  "!define VERSION_FOUR \"${version_four}\"\n"
  "!define WINDOW_FILE \"${WINDOW}\"\n"
  "!define COMPANION_FILE \"${COMPANION}\"\n"
  "!define ICON_FILE \"${ICON}\"\n"
  "!define SIDE_BITMAP \"${SIDE_BITMAP}\"\n"
  "!define SETUP_FILE \"${setup}\"\n")
configure_file("${SCRIPT}" "${staging}/setup.nsi" COPYONLY)

file(REMOVE "${setup}")
execute_process(COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 -WX setup.nsi
                WORKING_DIRECTORY "${staging}" RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed)
  message(FATAL_ERROR "makensis could not make ${setup}:\n${said}")
endif()
file(REMOVE_RECURSE "${staging}")
