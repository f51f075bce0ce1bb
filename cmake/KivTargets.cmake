# Shared target conventions: one library per folder, sources picked up from the folder itself
# (public headers at its top, private helpers in internal/), strict warnings on our own code.

set(KIV_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Wformat=2 -Wimplicit-fallthrough)
if(KIV_WERROR)
  list(APPEND KIV_WARNINGS -Werror)
endif()

if(KIV_SANITIZE)
  set(KIV_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${KIV_SANITIZER_FLAGS})
  add_link_options(${KIV_SANITIZER_FLAGS})
endif()

if(KIV_TSAN)
  # The thread sanitizer shares its shadow memory with none of the others.
  if(KIV_SANITIZE OR KIV_FUZZ)
    message(FATAL_ERROR "KIV_TSAN cannot be combined with KIV_SANITIZE or KIV_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(KIV_FUZZ)
  # Every library carries the fuzzer's coverage and the sanitizers that turn faults into reports.
  # Warnings stay on but are not errors here: the gcc legs enforce them, and clang's own set
  # should not block a fuzzing run.
  # Pointer overflow stays recoverable so that fuzz/ubsan.supp can silence one report from a
  # third-party header; UBSAN_OPTIONS=halt_on_error=1 still stops on every other one.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fsanitize-recover=pointer-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  list(APPEND KIV_WARNINGS -Wno-error)
endif()

function(kiv_apply_warnings target)
  target_compile_options(${target} PRIVATE ${KIV_WARNINGS})
endfunction()

# kiv_folder_library(<name> [EXCLUDE <regex>...] DEPENDS <targets>...)
# Builds every .cpp below the current folder (except platform-specific subfolders handled by the
# caller) into the static library <name>.
function(kiv_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  kiv_apply_warnings(${name})
endfunction()

# kiv_limit_exports(<shared library> <symbol>...)
# Exports only the named C symbols of a shared library and binds everything else inside it,
# the global operators included, which the standard headers would otherwise keep visible.
function(kiv_limit_exports target)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map)
  list(JOIN ARGN "; " symbols)
  file(WRITE ${script} "{\n  global: ${symbols};\n  local: *;\n};\n")
  if(NOT WIN32)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
endfunction()

# kiv_plugin_library(<name> LOADER <symbol> SOURCES <files>... DEPENDS <libraries>...)
# A plugin as the host loads it: a shared library that exports only its loader, with the
# counting global operator new and delete bound inside it, and its load and unload routines
# (DllMain on Windows).
function(kiv_plugin_library name)
  cmake_parse_arguments(ARG "" "LOADER" "SOURCES;DEPENDS" ${ARGN})
  set(sources ${ARG_SOURCES} $<TARGET_OBJECTS:kiv_global_operators>)
  if(WIN32)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/plugin/win32/dll_main.cpp)
  else()
    list(APPEND sources ${PROJECT_SOURCE_DIR}/plugin/posix/library_entry.cpp)
  endif()
  add_library(${name} SHARED ${sources})
  target_link_libraries(${name} PRIVATE plugin ${ARG_DEPENDS})
  set_target_properties(${name} PROPERTIES PREFIX "")
  kiv_apply_warnings(${name})
  kiv_limit_exports(${name} ${ARG_LOADER})
  # tests/ checks the export and import tables of each Windows plugin DLL.
  set_property(GLOBAL APPEND PROPERTY KIV_PLUGIN_LIBRARIES "${name}=${ARG_LOADER}")
endfunction()

# The only DLLs a plugin DLL may import from: the system's own (the compiler's runtime libraries
# are linked in).
set(KIV_WINDOWS_SYSTEM_DLLS kernel32.dll msvcrt.dll bcrypt.dll)
