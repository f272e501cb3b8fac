# cmake -DPROGRAM=path -DNAME=name -DVERSION=x.y.z -P KbxProgramOptions.cmake
# Checks the two options every program answers: --version prints "<name> <version>", --help prints the usage
# (which names both options); each on standard output, with exit code 0.
execute_process(COMMAND ${PROGRAM} --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 60)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "${NAME} --version: exit ${rc}\n${err}")
endif()
if(NOT out STREQUAL "${NAME} ${VERSION}\n")
  message(FATAL_ERROR "${NAME} --version printed \"${out}\", expected \"${NAME} ${VERSION}\"")
endif()

execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "${NAME} --help: exit ${rc}\n${err}")
endif()
foreach(option --help --version)
  string(FIND "${out}" "${option}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${NAME} --help does not mention ${option}:\n${out}")
  endif()
endforeach()
