# Run after linking a program: packs its DWARF into the section .krl_except.
# A program without DWARF keeps its file untouched (krl_pack warns and writes
# no container). Arguments: -DPACK=<krl_pack> -DOBJCOPY=<objcopy> -DPROGRAM=<file>
set(_container "${PROGRAM}.krl")
execute_process(COMMAND "${PACK}" "${PROGRAM}" "${_container}" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  file(REMOVE "${_container}")
  message(FATAL_ERROR "krl_pack failed on ${PROGRAM} (${_rc})")
endif()
if(NOT EXISTS "${_container}")
  return()
endif()
execute_process(COMMAND "${OBJCOPY}" --remove-section=.krl_except --add-section .krl_except=${_container}
  --set-section-flags .krl_except=noload,readonly "${PROGRAM}" "${PROGRAM}.packed"
  RESULT_VARIABLE _rc)
file(REMOVE "${_container}")
if(NOT _rc EQUAL 0)
  file(REMOVE "${PROGRAM}.packed")
  message(FATAL_ERROR "objcopy could not add the packed debug information to ${PROGRAM}")
endif()
file(RENAME "${PROGRAM}.packed" "${PROGRAM}")
