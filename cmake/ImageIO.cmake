# Volume image files: the image reader program (ITK), the halcosa_io library that starts it,
# its test and the sample writer.
find_package(ITK REQUIRED COMPONENTS ITKIOImageBase ITKIONIFTI ITKIONRRD ITKIOMeta ITKIOGDCM)
find_package(ZLIB REQUIRED)

# UseITK.cmake puts ITK's include directories, its IO factory registration and flags on the
# whole directory. Only the targets below need them: the rest of the build is kept as it was.
get_directory_property(HALCOSA_SAVED_INCLUDES INCLUDE_DIRECTORIES)
get_directory_property(HALCOSA_SAVED_DEFINITIONS COMPILE_DEFINITIONS)
get_directory_property(HALCOSA_SAVED_LINK_DIRECTORIES LINK_DIRECTORIES)
foreach(flags CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS CMAKE_SHARED_LINKER_FLAGS
        CMAKE_MODULE_LINKER_FLAGS)
  set(HALCOSA_SAVED_${flags} "${${flags}}")
endforeach()
include(${ITK_USE_FILE})
set_property(DIRECTORY PROPERTY INCLUDE_DIRECTORIES "${HALCOSA_SAVED_INCLUDES}")
set_property(DIRECTORY PROPERTY COMPILE_DEFINITIONS "${HALCOSA_SAVED_DEFINITIONS}")
set_property(DIRECTORY PROPERTY LINK_DIRECTORIES "${HALCOSA_SAVED_LINK_DIRECTORIES}")
foreach(flags CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS CMAKE_SHARED_LINKER_FLAGS
        CMAKE_MODULE_LINKER_FLAGS)
  set(${flags} "${HALCOSA_SAVED_${flags}}")
endforeach()

# ITK's headers, the registration of its IO factories (in translation units that include
# itkImageFileReader.h or itkImageFileWriter.h) and its libraries for one target; the
# project's warnings and its exact single-precision arithmetic (no contraction).
function(halcosa_use_itk target)
  target_include_directories(${target} SYSTEM PRIVATE ${ITK_INCLUDE_DIRS}
    ${CMAKE_CURRENT_BINARY_DIR}/ITKFactoryRegistration)
  target_compile_definitions(${target} PRIVATE ITK_IO_FACTORY_REGISTER_MANAGER)
  target_compile_options(${target} PRIVATE -Wall -Wextra -ffp-contract=off)
  target_link_libraries(${target} PRIVATE ${ITK_LIBRARIES})
endfunction()

# The image reader program: ITK runs here only, started by halcosa_io for each file. It sits
# beside every executable of the build folder (the program, its tests and benchmarks), where
# halcosa_io looks for it, and beside the program when installed.
add_executable(HalcosaReader
  ${CMAKE_SOURCE_DIR}/Source/io/reader/ReaderMain.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/reader/ItkVolumeReader.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/reader/DicomSeries.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/reader/ReaderOutput.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/reader/ItkChecks.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/reader/DirectVolume.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/ImagePaths.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/SampleTypes.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/ImageFileCheck.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/DirectRead.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/PackedStream.cpp)
target_include_directories(HalcosaReader PRIVATE ${CMAKE_SOURCE_DIR}/Source/io
  ${CMAKE_SOURCE_DIR}/Source/io/reader)
# The core for its headers (ScalarVolume.h includes TexelBlock.h); nothing of halcosa_io,
# which depends on this program being built.
target_link_libraries(HalcosaReader PRIVATE halcosa_core)
halcosa_use_itk(HalcosaReader)
# gdcmCommon (found with ITK's GDCM module) for GDCM's trace switch and stream.
target_link_libraries(HalcosaReader PRIVATE ZLIB::ZLIB gdcmCommon)

# The reading side, without GL, wx or ITK, on top of the core (TexelLayout and the texel
# encoding).
add_library(halcosa_io STATIC
  ${CMAKE_SOURCE_DIR}/Source/io/VolumeImageFile.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/ImageReaderClient.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/ImagePaths.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/SampleTypes.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/ScalarTexels.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/VolumeValues.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/VolumeDownsample.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/ImageFileCheck.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/DirectRead.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/PackedStream.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/LoadPipeline.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/LoadStages.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/SliceSource.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/LoadedDataSet.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/DataSetFiles.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/PngFile.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/ParaViewFiles.cpp
  ${CMAKE_SOURCE_DIR}/Source/io/LoadPipeline.h
  ${CMAKE_SOURCE_DIR}/Source/io/LoadStages.h
  ${CMAKE_SOURCE_DIR}/Source/io/LoadTypes.h
  ${CMAKE_SOURCE_DIR}/Source/io/DataSetFiles.h
  ${CMAKE_SOURCE_DIR}/Source/io/ImageReaderClient.h
  ${CMAKE_SOURCE_DIR}/Source/io/ImagePaths.h
  ${CMAKE_SOURCE_DIR}/Source/io/PosixHandles.h
  ${CMAKE_SOURCE_DIR}/Source/io/ReaderProtocol.h
  ${CMAKE_SOURCE_DIR}/Source/io/SampleTypes.h
  ${CMAKE_SOURCE_DIR}/Source/io/ShareWork.h
  ${CMAKE_SOURCE_DIR}/Source/io/ScalarVolume.h
  ${CMAKE_SOURCE_DIR}/Source/io/VolumeImageFile.h)
target_include_directories(halcosa_io PUBLIC ${CMAKE_SOURCE_DIR}/Source/io)
# The texel fill's square roots never see negative numbers: without errno they vectorise.
set_source_files_properties(${CMAKE_SOURCE_DIR}/Source/io/ScalarTexels.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-math-errno")
target_compile_options(halcosa_io PRIVATE -Wall -Wextra -ffp-contract=off)
target_link_libraries(halcosa_io PUBLIC halcosa_core)
# zlib for the checks of compressed data and the direct reading.
target_link_libraries(halcosa_io PRIVATE ZLIB::ZLIB)
# Whatever links halcosa_io reads files through the reader program: it is built first.
add_dependencies(halcosa_io HalcosaReader)

# Writes DataSets/ct_head.nii.gz and ct_head.plot; run by the DataSets target.
add_executable(MakeImageSamples ${CMAKE_SOURCE_DIR}/tools/MakeImageSamples.cpp)
halcosa_use_itk(MakeImageSamples)
target_link_libraries(MakeImageSamples PRIVATE halcosa_io)

# Writes a folder of two DICOM series (for "Open DICOM Folder..." and its tests).
add_executable(MakeDicomFolder ${CMAKE_SOURCE_DIR}/tools/MakeDicomFolder.cpp)
halcosa_use_itk(MakeDicomFolder)

if(HALCOSA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  enable_testing()
  # Real files written by ITK's writers, read back; no display needed. The core gives
  # MakeTexelLayout and FillTexelBlock, the ".vt" path that the texels are compared with.
  add_executable(test_volume_image_file ${CMAKE_SOURCE_DIR}/tests/io/test_volume_image_file.cpp)
  halcosa_use_itk(test_volume_image_file)
  target_link_libraries(test_volume_image_file PRIVATE halcosa_io halcosa_core GTest::gtest_main
    gdcmMSFF)
  add_test(NAME test_volume_image_file COMMAND test_volume_image_file
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(test_volume_image_file PROPERTIES TIMEOUT 600 LABELS io)
  # Files written byte by byte: files that lie about themselves, and the direct reading.
  foreach(name test_hostile_files test_direct_read test_slice_source test_paraview_files)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/io/${name}.cpp)
    target_link_libraries(${name} PRIVATE halcosa_io ZLIB::ZLIB GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS io)
  endforeach()
  # The load pipeline with its slabs in memory: no display, no GL.
  file(GLOB LOAD_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/io/test_load_*.cpp)
  foreach(test_source ${LOAD_TEST_SOURCES})
    get_filename_component(test_name ${test_source} NAME_WE)
    add_executable(${test_name} ${test_source})
    target_compile_options(${test_name} PRIVATE -Wall -Wextra)
    target_link_libraries(${test_name} PRIVATE halcosa_io GTest::gtest_main)
    add_test(NAME ${test_name} COMMAND ${test_name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${test_name} PROPERTIES TIMEOUT 600 LABELS io)
  endforeach()
endif()
