# The real target: 32-bit Windows, built with mingw-w64 (i686, posix threads) and run under Wine.
# libyaml and the link to RapidJSON's headers come from scripts/build-mingw-deps.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KIV_MINGW_HOST i686-w64-mingw32)

# The posix-thread compilers: the win32-thread ones have no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${KIV_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KIV_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${KIV_MINGW_HOST}-windres)

# Programs and DLLs carry their runtime libraries inside, so they need only the system's DLLs;
# DLL exports keep their plain names (no "@n" of stdcall decoration).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--kill-at")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -Wl,--kill-at")

if(DEFINED ENV{KIV_MINGW_DEPS})
  set(KIV_MINGW_DEPS $ENV{KIV_MINGW_DEPS})
else()
  get_filename_component(KIV_MINGW_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/mingw-deps ABSOLUTE)
endif()
if(NOT EXISTS ${KIV_MINGW_DEPS}/lib/pkgconfig/yaml-0.1.pc)
  message(FATAL_ERROR "${KIV_MINGW_DEPS} lacks libyaml: run scripts/build-mingw-deps.sh first")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${KIV_MINGW_HOST} ${KIV_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${KIV_MINGW_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# A folder that holds only RapidJSON's headers.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${KIV_MINGW_DEPS}/rapidjson/include)

# Tests run through Wine; the caller sets WINEPREFIX (scripts/test.sh makes one under build/).
find_program(KIV_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KIV_WINE})
