# Run by the sorvane_instruments target: convert the SoundFont when possible,
# then let the generator assemble the library (it synthesises whatever the
# conversion did not provide).
find_program(POLYPHONE polyphone)
set(converted "")
if(POLYPHONE AND EXISTS "${SF2}")
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            "${POLYPHONE}" -3 -i "${SF2}" -d "${WORK}"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 300)
  get_filename_component(sf2name "${SF2}" NAME_WE)
  if(rc EQUAL 0 AND IS_DIRECTORY "${WORK}/${sf2name}")
    set(converted "${WORK}/${sf2name}")
  else()
    message(STATUS "SoundFont conversion failed (${rc}); using generated instruments")
  endif()
else()
  message(STATUS "polyphone or ${SF2} missing; using generated instruments")
endif()

file(REMOVE_RECURSE "${RESOURCES}/Instruments")
if(converted)
  execute_process(COMMAND "${GENERATOR}" --out "${RESOURCES}" --converted "${converted}"
                  RESULT_VARIABLE rc)
else()
  execute_process(COMMAND "${GENERATOR}" --out "${RESOURCES}" RESULT_VARIABLE rc)
endif()
# The converted SoundFont is large; only the chosen instruments are kept.
file(REMOVE_RECURSE "${WORK}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the instrument library generator failed (${rc})")
endif()
file(TOUCH "${STAMP}")
