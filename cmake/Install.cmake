# Installation (program, resources, sample data sets, desktop entry, icons, file types, manual
# page), the Debian package made from it with CPack, and the tests of both.
#
# Layout under the prefix: bin/HalcosaRendering with its image reader bin/HalcosaReader,
# share/halcosa/{Resources,DataSets}; the program finds them all relative to its executable,
# so the tree can be installed anywhere.

set(HALCOSA_DATA_DIR share/halcosa)
set(HALCOSA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(HALCOSA_SAMPLE_NAMES head engine caffeine)
set(HALCOSA_ICON_SIZES 16 22 24 32 48 64 128 256)

# The sample folder of the installation this build is for: where the file dialogs open when
# the executable has been moved away from its share/ folder.
target_compile_definitions(halcosa_toolkit PRIVATE
  HALCOSA_INSTALL_DATASETS="${CMAKE_INSTALL_PREFIX}/${HALCOSA_DATA_DIR}/DataSets")

# The manual page, with the project's version, compressed as Debian's policy wants it.
configure_file(${HALCOSA_PACKAGING_DIR}/HalcosaRendering.1
  ${CMAKE_BINARY_DIR}/packaging/HalcosaRendering.1 @ONLY)
find_program(HALCOSA_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/HalcosaRendering.1.gz
  COMMAND ${HALCOSA_GZIP} -9 -n -f -k ${CMAKE_BINARY_DIR}/packaging/HalcosaRendering.1
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/HalcosaRendering.1
  COMMENT "Compressing the manual page")
set(HALCOSA_PACKAGING_OUTPUTS ${CMAKE_BINARY_DIR}/packaging/HalcosaRendering.1.gz)

# The icon's PNG sizes, rendered from the SVG.
find_program(HALCOSA_RSVG_CONVERT rsvg-convert)
set(HALCOSA_ICON_PNGS)
if(HALCOSA_RSVG_CONVERT)
  foreach(size ${HALCOSA_ICON_SIZES})
    set(png ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/halcosa.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}
      COMMAND ${HALCOSA_RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
              ${HALCOSA_PACKAGING_DIR}/icons/halcosa.svg
      DEPENDS ${HALCOSA_PACKAGING_DIR}/icons/halcosa.svg
      COMMENT "Rendering the ${size}x${size} icon")
    list(APPEND HALCOSA_ICON_PNGS ${png})
  endforeach()
  list(APPEND HALCOSA_PACKAGING_OUTPUTS ${HALCOSA_ICON_PNGS})
else()
  message(WARNING "rsvg-convert (Debian package librsvg2-bin) was not found: only the SVG icon "
                  "will be installed (scripts/install-deps.sh installs it)")
endif()
add_custom_target(packaging_files ALL DEPENDS ${HALCOSA_PACKAGING_OUTPUTS})

# The image reader program beside the program, where it looks for it.
install(TARGETS HalcosaRendering HalcosaReader RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Resources/ DESTINATION ${HALCOSA_DATA_DIR}/Resources)
# The samples by name (the build makes the large raw files): anything else a user put into
# DataSets/ stays out of the installation.
set(HALCOSA_SAMPLE_FILES)
foreach(name ${HALCOSA_SAMPLE_NAMES})
  foreach(extension vt raw plot)
    list(APPEND HALCOSA_SAMPLE_FILES ${CMAKE_SOURCE_DIR}/DataSets/${name}.${extension})
  endforeach()
endforeach()
# The CT-like sample in NIfTI with its transfer function.
list(APPEND HALCOSA_SAMPLE_FILES ${CMAKE_SOURCE_DIR}/DataSets/ct_head.nii.gz
  ${CMAKE_SOURCE_DIR}/DataSets/ct_head.plot)
install(FILES ${HALCOSA_SAMPLE_FILES} DESTINATION ${HALCOSA_DATA_DIR}/DataSets)
install(FILES ${HALCOSA_PACKAGING_DIR}/halcosa.desktop DESTINATION share/applications)
install(FILES ${HALCOSA_PACKAGING_DIR}/halcosa.xml DESTINATION share/mime/packages)
install(FILES ${HALCOSA_PACKAGING_DIR}/icons/halcosa.svg
  DESTINATION share/icons/hicolor/scalable/apps)
foreach(png ${HALCOSA_ICON_PNGS})
  get_filename_component(folder ${png} DIRECTORY)
  get_filename_component(size ${folder} NAME)
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/packaging/HalcosaRendering.1.gz DESTINATION share/man/man1)

# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh does the whole
# release build). The desktop, icon and file-type caches are refreshed by the triggers of
# desktop-file-utils, hicolor-icon-theme and shared-mime-info, so it needs no scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halcosa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Halcosa Rendering developers")
set(CPACK_PACKAGE_CONTACT "Halcosa Rendering developers <halcosa@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive texture-based volume renderer")
set(CPACK_PACKAGE_INSTALL_DIRECTORY halcosa)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The GL driver comes through libgl1's own dependencies; Mesa's software renderer is enough.
# Batch rendering opens EGL at run time (so shlibdeps cannot see it) and says so when it is
# missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libegl1, libegl-mesa0")
# The long description; CPack puts the summary before it and indents it as a control field.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Halcosa Rendering shows 8-bit volume data sets (CT, MRI, simulation output)
by cutting them into view-aligned slices drawn with alpha blending through a
four-channel transfer function (red, green, blue, opacity) and one
directional light. The view is turned and zoomed with the mouse and keys;
the transfer function is shaped in an editor drawn over the data set's
histogram and kept in .plot files.

It needs OpenGL 2.0; Mesa's software renderer is enough. Three sample data
sets (a head, an engine, a molecule) with their transfer functions come
with it.")
include(CPack)

if(HALCOSA_BUILD_TESTS)
  # Installs into a temporary prefix and starts the installed program from another folder.
  add_test(NAME install_layout
    COMMAND ${CMAKE_SOURCE_DIR}/tests/install/test_install.py ${CMAKE_BINARY_DIR})
  set_tests_properties(install_layout PROPERTIES
    TIMEOUT 300 RESOURCE_LOCK x_display LABELS install
    ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")
  # Builds the Debian package from the build tree and checks its control fields and contents.
  add_test(NAME package_deb
    COMMAND ${CMAKE_SOURCE_DIR}/tests/install/test_package.sh ${CMAKE_BINARY_DIR}
            ${PROJECT_VERSION})
  set_tests_properties(package_deb PROPERTIES TIMEOUT 600 LABELS package)
endif()
