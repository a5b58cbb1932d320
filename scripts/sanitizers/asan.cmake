# Initial cache for the AddressSanitizer + UndefinedBehaviorSanitizer build
# (scripts/sanitize asan). -O1 keeps the build short and the reports exact;
# assertions stay on. float-cast-overflow (a floating-point value converted
# to an integer type that cannot hold it) is undefined behaviour too, but
# g++ leaves it out of -fsanitize=undefined.
set(CMAKE_CXX_COMPILER g++ CACHE STRING "" FORCE)
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "" FORCE)
