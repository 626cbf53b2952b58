# The hand-off to ParaView: a small tool writes phantom data sets and scenes of them and of a
# sample data set; a Python check has the program export each scene ("--export-paraview") and
# draw it ("--render"), runs the scripts with pvbatch on one and on two MPI ranks and compares
# ParaView's pictures with the program's own and with the phantoms' silhouettes. ParaView is never a dependency of
# the program: without pvbatch the test reports itself skipped (scripts/install-paraview.sh
# installs it).
if(HALCOSA_BUILD_TESTS)
  find_package(Python3 COMPONENTS Interpreter)
  add_executable(export_scene ${CMAKE_SOURCE_DIR}/tests/paraview/export_scene.cpp)
  target_compile_options(export_scene PRIVATE ${HALCOSA_WARNINGS})
  target_link_libraries(export_scene PRIVATE halcosa_core)
  if(Python3_Interpreter_FOUND)
    add_test(NAME paraview_export
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/paraview/check_paraview_export.py
              $<TARGET_FILE:HalcosaRendering> $<TARGET_FILE:export_scene>
              ${CMAKE_BINARY_DIR}/paraview-export ${CMAKE_SOURCE_DIR}/DataSets)
    # Starts its own X server and runs MPI jobs: alone, not beside the display tests.
    set_tests_properties(paraview_export PROPERTIES TIMEOUT 1800 SKIP_RETURN_CODE 77
      LABELS paraview RESOURCE_LOCK x_display)
  endif()
endif()
