# Install rules and the Debian package. The program finds its resources in
# <bin>/../share/sorvane, so the two folders stay siblings under the prefix.

# Installing (and CPack) needs the program, its resources, the icons and the
# manual page, not every test and benchmark of "all"; scripts/package builds those.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The manual page, compressed as Debian expects.
set(man_page ${CMAKE_BINARY_DIR}/desktop/sorvane.1.gz)
add_custom_command(OUTPUT ${man_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/desktop
  COMMAND gzip -n -9 -c ${CMAKE_SOURCE_DIR}/desktop/sorvane.1 > ${man_page}
  DEPENDS ${CMAKE_SOURCE_DIR}/desktop/sorvane.1
  VERBATIM)
add_custom_target(sorvane_man_page ALL DEPENDS ${man_page})

install(TARGETS sorvane RUNTIME DESTINATION bin)
# The resource folder is also CMake's binary folder of resources/: leave its build files out.
install(DIRECTORY ${SORVANE_RESOURCE_DIR}/ DESTINATION share/sorvane
  PATTERN CMakeFiles EXCLUDE
  PATTERN Makefile EXCLUDE
  PATTERN cmake_install.cmake EXCLUDE
  PATTERN CTestTestfile.cmake EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/sorvane.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/io.github.sorvane.Sorvane.metainfo.xml
  DESTINATION share/metainfo)
install(FILES ${man_page} DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Sorvane developers <sorvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "musical instrument played with the eyes")
set(CPACK_PACKAGE_DESCRIPTION
  "A ring of keys on the screen: looking at a key plays its note. Every function is reached
through buttons that act when the gaze rests on them; a mouse can stand in for the eye
tracker. Besides free playing it teaches songs in three practice modes. Sound comes from
its own SFZ sampler, or notes go to a synthesizer through MIDI.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The runtime libraries the executable links to, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# import-sf2 runs polyphone; -ASIO_ON needs a JACK server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "polyphone")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2, fluid-soundfont-gm")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
