# 32-bit ARM, hard float (Debian's armhf: ARMv7-A, VFPv3-D16, Thumb-2), built
# with clang-14 and lld against the armhf libraries Debian's multiarch installs
# beside the host's (/usr/lib/arm-linux-gnueabihf). scripts/test-armhf installs
# them and configures with this file:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake ...
# Libraries whose armhf package cannot sit beside the host's (libadplug) are
# unpacked into QUARNEL_ARMHF_EXTRA_ROOT (default .cache/armhf-root in the
# checkout) and found there through their pkg-config files.
# Programs run under qemu-arm (CMAKE_CROSSCOMPILING_EMULATOR), so CTest runs
# the test programs as it does natively.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)

set(quarnel_armhf_triple arm-linux-gnueabihf)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${quarnel_armhf_triple})
set(CMAKE_CXX_COMPILER_TARGET ${quarnel_armhf_triple})
set(CMAKE_LIBRARY_ARCHITECTURE ${quarnel_armhf_triple})
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard -mthumb")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld")
endforeach()

if(NOT QUARNEL_ARMHF_EXTRA_ROOT)
  set(QUARNEL_ARMHF_EXTRA_ROOT "${CMAKE_CURRENT_LIST_DIR}/../../.cache/armhf-root")
endif()
get_filename_component(QUARNEL_ARMHF_EXTRA_ROOT "${QUARNEL_ARMHF_EXTRA_ROOT}" ABSOLUTE)
# try_compile projects read this file again: pass the folder on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUARNEL_ARMHF_EXTRA_ROOT)

# pkg-config sees only the armhf libraries.
set(ENV{PKG_CONFIG_LIBDIR}
  "${QUARNEL_ARMHF_EXTRA_ROOT}/usr/lib/${quarnel_armhf_triple}/pkgconfig:/usr/lib/${quarnel_armhf_triple}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# find_package/find_library: the armhf folders first, never the host's.
list(PREPEND CMAKE_PREFIX_PATH "${QUARNEL_ARMHF_EXTRA_ROOT}/usr")
set(CMAKE_IGNORE_PATH "/usr/lib/x86_64-linux-gnu" "/lib/x86_64-linux-gnu")

find_program(QUARNEL_QEMU_ARM NAMES qemu-arm-static qemu-arm)
if(QUARNEL_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QUARNEL_QEMU_ARM};-L;/")
endif()
