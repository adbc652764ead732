# Installs the build into a fresh prefix, checks that every file a host needs is there, and
# builds and runs a C host against the installed tree alone, as its pkg-config file says.
# -DBUILD_DIR, -DPREFIX, -DHOST (the host's source), -DCOMPILER, -DFLAGS (a list).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE rc
  OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

foreach(wanted include/kobuvideo/kobuvideo.h include/kobuvideo/platform.h include/kobuvideo/headless.h
        lib/libkobuvideo.so lib/pkgconfig/kobuvideo.pc lib/cmake/KobuVideo/KobuVideoConfig.cmake
        lib/cmake/KobuVideo/KobuVideoConfigVersion.cmake bin/kobu-archive)
  if(NOT EXISTS ${PREFIX}/${wanted})
    message(FATAL_ERROR "not installed: ${wanted}")
  endif()
endforeach()

# Only the installed .pc file is seen, so the flags cannot come from anywhere else.
set(ENV{PKG_CONFIG_LIBDIR} ${PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
execute_process(COMMAND pkg-config --cflags --libs kobuvideo OUTPUT_VARIABLE pc_flags
  RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know kobuvideo")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")

set(program ${PREFIX}/installed_host)
execute_process(COMMAND ${COMPILER} ${FLAGS} -std=c11 -Wall -Wextra -Werror -pedantic ${HOST} ${pc_flags}
  -Wl,-rpath,${PREFIX}/lib -o ${program} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the host does not build against the installed tree")
endif()
execute_process(COMMAND ${program} ${PREFIX}/bin/kobu-archive ${PREFIX} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed host failed: ${rc}")
endif()
