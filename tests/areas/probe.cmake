# One probe (see probes.cmake): cmake -DCOMPILER=c++ -DPROBE=<dir>/<name>
# -DEXPECT=fail|pass -P probe.cmake. The probe's source is PROBE.cpp, its
# include folders and definitions PROBE.args.
execute_process(COMMAND ${COMPILER} -std=c++20 -fPIC -fsyntax-only @${PROBE}.args ${PROBE}.cpp
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(READ ${PROBE}.cpp source)
if(EXPECT STREQUAL "fail")
  if(rc EQUAL 0)
    message(FATAL_ERROR "compiled, but must not:\n${source}")
  endif()
  # It failed for the include, not for something else.
  if(NOT out MATCHES "No such file or directory|Qt Core only")
    message(FATAL_ERROR "failed for another reason:\n${source}\n${out}")
  endif()
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "must compile, but does not:\n${source}\n${out}")
endif()
