# Install rules and the Debian packages. The program finds its resources in
# <bin>/../share/sorvane, so the two folders stay siblings under the prefix.
#
# Two packages: "sorvane" (the program, menu entry, icons, manual page and
# documentation; one per architecture) and "sorvane-data" (the resource
# folder: instruments, songs, icons, configuration; the same on every
# architecture). The font is Debian's Liberation Serif (fonts-liberation),
# linked from the resource folder as "times.ttf" (relative, as Debian wants
# links within /usr), not copied.

# Who answers for the package, where the project lives, and its licence: one
# place, used by the Debian control files, the copyright file, the changelog
# and the AppStream metadata.
set(SORVANE_MAINTAINER "Sorvane maintainers <sorvane-maintainers@users.noreply.github.com>")
set(SORVANE_HOMEPAGE "https://github.com/sorvane/sorvane")
set(SORVANE_HOMEPAGE_RAW "https://raw.githubusercontent.com/sorvane/sorvane/main")
set(SORVANE_LICENSE "MIT")

# Installing (and CPack) needs the program, its resources, the icons and the
# manual page, not every test and benchmark of "all"; scripts/package builds those.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(pkg_dir ${CMAKE_BINARY_DIR}/desktop)
# The manual page and the changelog, compressed as Debian expects.
configure_file(${CMAKE_SOURCE_DIR}/desktop/changelog ${pkg_dir}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/desktop/copyright ${pkg_dir}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/desktop/io.github.sorvane.Sorvane.metainfo.xml
  ${pkg_dir}/io.github.sorvane.Sorvane.metainfo.xml @ONLY)
set(man_page ${pkg_dir}/sorvane.1.gz)
add_custom_command(OUTPUT ${man_page} ${pkg_dir}/changelog.gz
  COMMAND gzip -n -9 -c ${CMAKE_SOURCE_DIR}/desktop/sorvane.1 > ${man_page}
  COMMAND gzip -n -9 -c ${pkg_dir}/changelog > ${pkg_dir}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/desktop/sorvane.1 ${pkg_dir}/changelog
  VERBATIM)
add_custom_target(sorvane_man_page ALL DEPENDS ${man_page} ${pkg_dir}/changelog.gz)

# The program.
install(TARGETS sorvane RUNTIME DESTINATION bin COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/sorvane.desktop DESTINATION share/applications COMPONENT program)
install(FILES ${pkg_dir}/io.github.sorvane.Sorvane.metainfo.xml DESTINATION share/metainfo COMPONENT program)
install(FILES ${man_page} DESTINATION share/man/man1 COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${pkg_dir}/copyright ${pkg_dir}/changelog.gz
  DESTINATION share/doc/sorvane COMPONENT program)
# The README's pictures and the user documentation, where its links point.
install(FILES ${CMAKE_SOURCE_DIR}/docs/songs.md DESTINATION share/doc/sorvane/docs COMPONENT program)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/pictures DESTINATION share/doc/sorvane/docs COMPONENT program)

# The data. The resource folder is also CMake's binary folder of resources/:
# leave its build files out, and the build tree's copy of the font.
install(DIRECTORY ${SORVANE_RESOURCE_DIR}/ DESTINATION share/sorvane COMPONENT data
  PATTERN CMakeFiles EXCLUDE
  PATTERN Makefile EXCLUDE
  PATTERN cmake_install.cmake EXCLUDE
  PATTERN CTestTestfile.cmake EXCLUDE
  PATTERN times.ttf EXCLUDE)
install(CODE "
  set(font_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/sorvane/times.ttf\")
  file(REMOVE \"\${font_link}\")
  file(CREATE_LINK \"../fonts/truetype/liberation/LiberationSerif-Regular.ttf\" \"\${font_link}\" SYMBOLIC)
" COMPONENT data)
install(FILES ${pkg_dir}/copyright ${pkg_dir}/changelog.gz DESTINATION share/doc/sorvane-data COMPONENT data)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${SORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SORVANE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Directories 0755, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME sorvane)
set(CPACK_DEBIAN_PROGRAM_FILE_NAME DEB-DEFAULT)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "musical instrument played with the eyes
A ring of keys on the screen: looking at a key plays its note. Every function
is reached through buttons that act when the gaze rests on them; a mouse can
stand in for the eye tracker. Besides free playing it teaches songs in three
practice modes. Sound comes from its own SFZ sampler, or notes go to a
synthesizer through MIDI.")
# The runtime libraries the executable links to, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "sorvane-data (= ${PROJECT_VERSION})")
# import-sf2 runs polyphone; -ASIO_ON needs a JACK server.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "polyphone")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS "jackd2, fluid-soundfont-gm")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME sorvane-data)
set(CPACK_DEBIAN_DATA_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_COMPONENT_DATA_DESCRIPTION "musical instrument played with the eyes - data
The instruments (SFZ files and their samples), songs, icons and configuration
files of Sorvane, a musical instrument played with the eyes.")
include(CPack)
