# The Windows build: platform/ is the real API, reached through MinGW-w64's
# headers and import libraries, so none of the POSIX or Qt layer is compiled.
# Included by the top-level CMakeLists.txt when WIN32.

# Kernel side: kernel32 is linked by default. "PSAPI.DLL" and
# "SetProcessAffinityMask" are looked up at run time, so psapi is not linked;
# late_imports.cpp keeps the threads runtime from importing the latter. It is
# compiled into every program (an archive member would be passed over, since
# the runtime comes later on the link line).
# The group and CPU-set calls (Windows 7 and 10 on) go through late import
# slots too (group_imports.cpp).
add_library(qv_kernel INTERFACE)
target_sources(qv_kernel INTERFACE ${CMAKE_SOURCE_DIR}/platform/windows/late_imports.cpp
  ${CMAKE_SOURCE_DIR}/platform/windows/group_imports.cpp
  ${CMAKE_SOURCE_DIR}/platform/windows/mutex.cpp ${CMAKE_SOURCE_DIR}/platform/windows/program_starts.cpp
  ${CMAKE_SOURCE_DIR}/platform/windows/processors.cpp)
target_include_directories(qv_kernel INTERFACE ${PROJECT_SOURCE_DIR})

# The stand-in system of several processor groups that the Windows tests put
# in place of the group and CPU-set calls (Wine has one group).
add_library(qv_windows_testing STATIC ${CMAKE_SOURCE_DIR}/platform/windows/group_standin.cpp)
target_link_libraries(qv_windows_testing PUBLIC qv_kernel)

# User-interface side. "uxtheme.dll" is looked up at run time, so uxtheme is
# not linked.
add_library(qv_user INTERFACE)
target_include_directories(qv_user INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(qv_user INTERFACE user32 shell32 comctl32 comdlg32 gdi32)
# Compiled into each GUI program, for the same reason as late_imports.cpp.
target_sources(qv_user INTERFACE ${CMAKE_SOURCE_DIR}/platform/windows/console.cpp)

# The entry point is the system's: it calls WinMain itself.
add_library(qv_main INTERFACE)

# GoogleTest from Debian's sources (package googletest), built for Windows.
set(QV_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${QV_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${QV_GTEST_SOURCE} (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Newer GoogleTest sources name their targets GTest:: themselves.
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()

# The version resource's numbers (four of them) and copyright line.
set(qv_v ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
list(TRANSFORM qv_v REPLACE "^$" 0)
list(APPEND qv_v 0 0 0 0)
list(SUBLIST qv_v 0 4 qv_v)
list(JOIN qv_v "," QV_VERSION_BIN)
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE QV_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REPLACE "\"" "" QV_COPYRIGHT "${QV_COPYRIGHT}")
configure_file(${CMAKE_SOURCE_DIR}/resources/quorvane_version.h.in
               ${CMAKE_BINARY_DIR}/resources/quorvane_version.h @ONLY)

# A release build's programs carry no debug information (an eighth of the
# size).
string(APPEND CMAKE_EXE_LINKER_FLAGS_RELEASE " -s")

# windres reads the icon, the manifest and the version header that the .rc
# names; CMake does not see them, so a change to one would not rebuild the
# resources. Run once every folder is known, so that the program's target
# exists.
function(qv_windows_resource_deps)
  if(TARGET quorvane)
    get_target_property(dir quorvane SOURCE_DIR)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/quorvane.rc DIRECTORY ${dir}
      PROPERTIES OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/quorvane.ico;${CMAKE_SOURCE_DIR}/resources/quorvane.manifest;${CMAKE_BINARY_DIR}/resources/quorvane_version.h"
                 INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/resources)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qv_windows_resource_deps)
