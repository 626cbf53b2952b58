# Movie files (MP4, WebM, GIF, PNG series) through FFmpeg's libraries, in halcosa_io.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HALCOSA_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)

target_sources(halcosa_io PRIVATE
  ${CMAKE_SOURCE_DIR}/Source/io/MovieWriter.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/MoviePalette.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/MovieFiles.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/MovieFormat.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/MovieCodecs.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/MovieFiles.h
  ${CMAKE_SOURCE_DIR}/Source/io/MovieWriter.h
  ${CMAKE_SOURCE_DIR}/Source/io/MoviePalette.h
  ${CMAKE_SOURCE_DIR}/Source/io/MovieFormat.h
  ${CMAKE_SOURCE_DIR}/Source/io/MovieCodecs.h)
target_link_libraries(halcosa_io PRIVATE PkgConfig::HALCOSA_FFMPEG)

if(HALCOSA_BUILD_TESTS)
  # Movies written and read back with the same libraries: no display needed.
  add_executable(test_movie_writer ${CMAKE_SOURCE_DIR}/tests/io/test_movie_writer.cpp)
  target_compile_options(test_movie_writer PRIVATE ${HALCOSA_WARNINGS})
  target_link_libraries(test_movie_writer PRIVATE halcosa_io PkgConfig::HALCOSA_FFMPEG
    GTest::gtest_main)
  add_test(NAME test_movie_writer COMMAND test_movie_writer WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(test_movie_writer PROPERTIES TIMEOUT 600 LABELS io)
endif()
