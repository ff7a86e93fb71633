# Photo fixtures are written with exiv2 into pictures that Qt's image writer makes; movies and CRW
# files byte by byte.
target_sources(tst_take PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/PhotoFixture.cpp)
if(KRONEL_WITH_EXIV2)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  target_sources(tst_take PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/PhotoFixture_exiv2.cpp)
  target_link_libraries(tst_take PRIVATE Qt6::Gui PkgConfig::EXIV2)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/PhotoFixture_exiv2.cpp PROPERTIES COMPILE_OPTIONS
                              "-Wno-deprecated-declarations")
else()
  target_sources(tst_take PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/PhotoFixture_none.cpp)
endif()
