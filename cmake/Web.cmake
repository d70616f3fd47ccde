# The browser build (the web preset): Debian's emscripten, the libraries that
# scripts/web-deps built into KELVORN_WEB_DEPS, and the programs the tests
# run under node.
set(KELVORN_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Where scripts/web-deps installed the browser build's libraries")
if(NOT EXISTS "${KELVORN_WEB_DEPS}/stamps/benchmark")
  message(FATAL_ERROR "The browser build's libraries are not built: run scripts/web-deps")
endif()

# Only the libraries built for the browser, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} "${KELVORN_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
list(PREPEND CMAKE_PREFIX_PATH "${KELVORN_WEB_DEPS}")
# emscripten's toolchain looks only inside its own sysroot; the prefix is
# outside it, and the explicit paths above keep the host's folders out.
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(STB_LIBRARY "${KELVORN_WEB_DEPS}/lib/libstb.a" CACHE FILEPATH "stb's implementations, built for the browser")

# The headers this libc++ lacks (coroutine, bit_cast, floating from_chars),
# each falling through to the real one where it exists.
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/compat")

# Jobs run on workers sharing the module's memory; exceptions are caught as
# on the desktop (a failing component must not end the game); the pixel
# loops use the 128-bit vector instructions.
add_compile_options(-pthread -fexceptions -msimd128)
add_link_options(-pthread -fexceptions -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB -Wno-pthreads-mem-growth)

# Programs run under node (tests, the simulator, benchmarks, tools) see the
# machine's files as they are and run main on a worker, so the main thread is
# free to start the job workers a blocking main waits for.
find_program(KELVORN_NODE node REQUIRED)
set(KELVORN_NODE_FLAGS --no-experimental-fetch)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVORN_NODE} ${KELVORN_NODE_FLAGS})
set(KELVORN_RUN ${KELVORN_NODE} ${KELVORN_NODE_FLAGS})
function(kelvorn_node_program target)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sPROXY_TO_PTHREAD=1 -sEXIT_RUNTIME=1
                      -sENVIRONMENT=node,worker -sPTHREAD_POOL_SIZE=8
                      "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/cmake/node-environment.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/node-environment.js)
endfunction()
